// Files the core wrote and links: through the host's commands inside the
// desktop program, the browser's own means outside it.
import { isDesktopShell, loadInvoke } from "../api/transport";

export { isDesktopShell };

export interface CommandError {
  message: string;
}

// Invokes a host command; the host's plain refusal text becomes {message}.
export async function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const invoke = await loadInvoke();
  try {
    return await invoke<T>(command, args);
  } catch (rejection) {
    if (typeof rejection === "string") throw { message: rejection } satisfies CommandError;
    throw rejection;
  }
}

export function safeFileName(text: string): string {
  const cleaned = (text || "TechPack")
    .replace(/[\\/:*?"<>|]+/g, "-")
    .replace(/\s+/g, "-")
    .replace(/-+/g, "-")
    .replace(/^-+|-+$/g, "");
  return cleaned || "TechPack";
}

// The text after the last "." when it has 1 to 5 characters.
export function saveFilterExtension(name: string): string | null {
  const dot = name.lastIndexOf(".");
  if (dot < 0) return null;
  const ext = name.slice(dot + 1);
  return ext.length >= 1 && ext.length <= 5 ? ext : null;
}

export type SaveCopyResult = { unavailable: true } | { cancelled: true } | { savedPath: string };

export async function saveCopy(
  sourcePath: string,
  suggestedName?: string,
): Promise<SaveCopyResult> {
  if (!sourcePath)
    throw { message: "The file was created but its path was not reported." } satisfies CommandError;
  if (!isDesktopShell()) return { unavailable: true };
  const dialog = await import("../bridge/dialog");
  const path = await import("../bridge/path");
  let defaultPath: string | undefined;
  if (suggestedName) {
    try {
      defaultPath = await path.join(await path.downloadDir(), suggestedName);
    } catch {
      defaultPath = suggestedName;
    }
  }
  const ext = saveFilterExtension(suggestedName || sourcePath);
  const filters = ext ? [{ name: ext.toUpperCase(), extensions: [ext.toLowerCase()] }] : undefined;
  let chosen: string | null;
  try {
    chosen = await dialog.save({ title: "Save a copy", defaultPath, filters });
  } catch (rejection) {
    throw typeof rejection === "string"
      ? ({ message: rejection } satisfies CommandError)
      : rejection;
  }
  if (!chosen) return { cancelled: true };
  const savedPath = await invokeCommand<string>("copy_export_file", {
    sourcePath,
    destPath: chosen,
  });
  return { savedPath };
}

export async function openInViewer(
  path: string,
): Promise<{ unavailable: true } | { opened: true }> {
  if (!path) throw { message: "No file path to open." } satisfies CommandError;
  if (!isDesktopShell()) return { unavailable: true };
  await invokeCommand("open_export_file", { path });
  return { opened: true };
}

export async function openExternalLink(url: string): Promise<void> {
  if (isDesktopShell()) {
    await invokeCommand("open_external_url", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

// The message of any failure the shell hands a screen.
export function messageOf(failure: unknown): string {
  if (failure && typeof failure === "object" && "message" in failure) {
    const message = (failure as { message: unknown }).message;
    if (typeof message === "string") return message;
  }
  return typeof failure === "string" ? failure : String(failure);
}
