// A value the RFQ panel keeps for each recipient of the open packet — the
// outcome, quote and order kind being entered, the open thread, the draft
// message — with the value of a recipient none is kept for.
import { useState } from "react";

export function usePerRecipient<T>(fallback: T) {
  const [values, setValues] = useState<Record<number, T>>({});
  return {
    // Every value kept, by recipient id: what the panel holds for Try again.
    values,
    of: (id: number): T => values[id] ?? fallback,
    update: (id: number, change: (value: T) => T) =>
      setValues((now) => ({ ...now, [id]: change(now[id] ?? fallback) })),
    set: (id: number, value: T) => setValues((now) => ({ ...now, [id]: value })),
    drop: (id: number) =>
      setValues((now) => {
        const rest = { ...now };
        delete rest[id];
        return rest;
      }),
  };
}
