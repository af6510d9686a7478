// The dispatch outbox: what waits to go to the maker's service, sent again or given up.
import type { OutboxRow, SyncSummary } from "./replies";
import { get, post, postAs, seg, type Actor, type Id } from "./client";

export const dispatchOutbox = () => get<{ outbox: OutboxRow[] }>("/dispatch/outbox");
export const syncDispatch = () => post<{ dispatch?: SyncSummary | null }>("/dispatch/sync", {});
export const abandonDispatch = (id: Id, actor: Actor) =>
  postAs<unknown>(actor, `/dispatch/outbox/${seg(id)}/abandon`);
