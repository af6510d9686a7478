// The command bridge: a host command is one message {name, args} to the desktop
// program's script message handler, answered with the command's value or
// refused with a text.

import { bridgeHandler } from "./handler";

// Files directly inside the workspace's generations folder, served by the host.
export const ASSET_SCHEME = "loomaris-asset";

export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = bridgeHandler();
  if (!handler) throw "the desktop bridge is not available";
  try {
    return (await handler.postMessage({ name, args })) as T;
  } catch (failure) {
    // The web view hands the host's refusal over as an Error; the commands'
    // callers expect the host's text itself.
    if (failure instanceof Error) throw failure.message;
    throw failure;
  }
}

// A file path inside the asset scope as an address the page can show.
export function convertFileSrc(filePath: string, protocol: string = ASSET_SCHEME): string {
  return `${protocol}://localhost/${encodeURIComponent(filePath)}`;
}
