// Sending the open packet, syncing its dispatches, and the record of what
// happened to it.
import type { PacketView, Recipient } from "./rfqModel";

interface Props {
  view: PacketView;
  eligible: Recipient[];
  canApprove: boolean;
  busy: boolean;
  onSend: () => void;
  onSync: () => void;
}

export function PacketSend({ view, eligible, canApprove, busy, onSend, onSync }: Props) {
  return (
    <>
      <h4>Send</h4>
      {canApprove ? (
        <button
          type="button"
          className="btn olive"
          disabled={busy || !view.pdf_asset_id || eligible.length === 0}
          onClick={() => void onSend()}
        >
          Send to {eligible.length} recipient(s)
        </button>
      ) : (
        <p className="hint">
          Sending a packet is CEO / Project Manager work — your role can compose and export, but not
          send.
        </p>
      )}{" "}
      <button
        type="button"
        className="btn ghost small"
        disabled={busy}
        onClick={() => void onSync()}
      >
        Sync now
      </button>
      <p className="hint">
        Service vendors are dispatched live: the job and the exported packet PDF go to the
        vendor&apos;s workspace on the licence service, and the recipient is only marked sent once
        the service confirms both. Offline, the send stays queued — never marked sent. Local
        vendors: the send records that you handed them the exported packet PDF. Fees freeze from the
        vendor record at send time.
      </p>
      {(view.events ?? []).length > 0 && (
        <>
          <h4>Record</h4>
          {(view.events ?? []).map((event) => (
            <div className="hint" key={event.id}>
              {event.created_at} · {event.event_type} · {event.status}
            </div>
          ))}
        </>
      )}
    </>
  );
}
