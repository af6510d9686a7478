// One way for a screen to run a request: the screen is busy meanwhile (its
// buttons switch off) and a failure becomes the text the screen shows.
import { useState } from "react";

import { messageOf } from "./files";

// A failure's message in `error`; success leaves it empty.
export function useAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<unknown>) => {
    setError(null);
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}

// One status line for success and failure ("⚠ " before a failure); after a
// success `after` runs and `reload` refreshes what the screen shows.
export function useStatusAction(reload: () => Promise<unknown>) {
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState("");
  const run = async (work: () => Promise<unknown>, success: string, after?: () => void) => {
    setBusy(true);
    setStatus("");
    try {
      await work();
      setStatus(success);
      after?.();
      await reload();
    } catch (failure) {
      setStatus(`⚠ ${messageOf(failure)}`);
    } finally {
      setBusy(false);
    }
  };
  return { busy, status, setStatus, run };
}
