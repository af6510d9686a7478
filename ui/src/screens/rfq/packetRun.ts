// How every action of the RFQ packets panel runs: busy meanwhile, its lines
// cleared, then the list and the packet read again; a busy workspace offers
// Try again while the panel holds what the action sent (see useHolds).
import { useState } from "react";
import { useAction } from "../../shell/request";

export type PacketRun = (
  work: () => Promise<string | null | void>,
  choice?: () => number | null,
) => Promise<void>;

export function usePacketRun(reload: (choose?: number | null) => Promise<void>) {
  const action = useAction();
  const { busy, error, setError, run: act } = action;
  const [message, setMessage] = useState<string | null>(null);

  // Every action: busy meanwhile, lines cleared, then the list and the packet read again.
  const run: PacketRun = async (work, choice) => {
    setMessage(null);
    await act(async () => {
      const done = await work();
      if (done) setMessage(done);
      await reload(choice?.());
    });
  };
  return { action, busy, error, setError, message, run };
}
