// Native dialogs of the desktop program, as far as the screens use them.
import { invoke } from "./core";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  directory?: boolean;
  multiple?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

// The chosen path (a list when several may be chosen), or null when cancelled.
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return (await invoke<string | string[] | null>("plugin:dialog|open", { options })) ?? null;
}

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return (await invoke<string | null>("plugin:dialog|save", { options })) ?? null;
}

function dialogOptions(options?: string | MessageDialogOptions): MessageDialogOptions {
  return typeof options === "string" ? { title: options } : (options ?? {});
}

export async function message(
  text: string,
  options?: string | MessageDialogOptions,
): Promise<void> {
  await invoke("plugin:dialog|message", { message: text, ...dialogOptions(options) });
}

export async function ask(text: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return Boolean(await invoke("plugin:dialog|ask", { message: text, ...dialogOptions(options) }));
}

export async function confirm(
  text: string,
  options?: string | MessageDialogOptions,
): Promise<boolean> {
  return Boolean(
    await invoke("plugin:dialog|confirm", { message: text, ...dialogOptions(options) }),
  );
}
