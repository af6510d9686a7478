// Where the desktop program's command bridge lives in the page. Kept apart from
// the bridge modules so that testing for the desktop loads none of them.

export const BRIDGE_HANDLER = "loomaris";

export interface ReplyHandler {
  postMessage(message: unknown): Promise<unknown>;
}

type BridgeWindow = { webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> } };

export function bridgeHandler(): ReplyHandler | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as BridgeWindow).webkit?.messageHandlers?.[BRIDGE_HANDLER];
}
