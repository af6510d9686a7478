// Command invocation over the desktop program's bridge: a host command is one
// message {name, args}, answered with the command's value or refused with a text.
import { desktopBridge } from "./handler";

export async function invoke<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = desktopBridge();
  if (!bridge) throw "the desktop bridge is not available";
  try {
    return (await bridge.invoke(name, args)) as T;
  } catch (failure) {
    // Callers expect the host's text itself, whatever wraps it.
    if (failure instanceof Error) throw failure.message;
    throw failure;
  }
}

// A file path inside the asset scope as an address the page can show.
export function convertFileSrc(filePath: string): string {
  const bridge = desktopBridge();
  if (!bridge) throw "the desktop bridge is not available";
  return bridge.convertFileSrc(filePath);
}
