// What the approvals screen hands its cards: the acting user, the busy flag,
// and the wrapper that runs a decision and reads the inbox again after it.
export interface InboxTabState {
  actor: number | null;
  busy: boolean;
  // Runs the request; on success shows `success` and reloads the inbox, on a
  // refusal shows the core's words; a refusal because the item moved (new
  // words came in, decided already) reads the inbox again first.
  decide: (work: () => Promise<unknown>, success: string) => void;
  // A card's form changed (see useHolds).
  changed: () => void;
}
