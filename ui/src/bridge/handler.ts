// The desktop program's command bridge as the page sees it: one global object
// whose presence says the page runs inside the desktop program. Kept apart
// from the bridge modules so that testing for the desktop loads none of them.

export interface DesktopBridge {
  // Resolves with the command's value or rejects with the host's text.
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  // A file directly inside the generations folder as an address the page can show.
  convertFileSrc(path: string): string;
}

type BridgeWindow = { __LOOMARIS__?: DesktopBridge };

export function desktopBridge(): DesktopBridge | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as BridgeWindow).__LOOMARIS__;
}
