// The job chat with a service vendor: the thread opened, read and answered.
import { messageSender } from "./rfqModel";

import type { BlockProps } from "./recipientBlockProps";

export function JobChat({ recipient, busy, thread, onThread, draft, onDraft, onPost }: BlockProps) {
  const messages = thread?.messages ?? [];
  return (
    <div className="rfq-chat" data-testid="rfq-chat">
      <button type="button" className="btn ghost small" onClick={onThread}>
        {thread ? "Hide job chat" : "Job chat with the vendor"}
      </button>
      {thread && (
        <>
          {messages.length === 0 ? (
            <p className="hint">
              No messages yet on service job {thread.service_job_id ?? recipient.external_job_id}.
            </p>
          ) : (
            messages.map((message) => (
              <div key={message.id} data-testid="rfq-chat-message">
                <b>{messageSender(message, recipient.vendor_name_snapshot)}</b> ·{" "}
                {message.created_at} · {message.body}
              </div>
            ))
          )}
          <div className="row">
            <input
              aria-label="Message the vendor"
              placeholder="Message the vendor"
              value={draft}
              onChange={(e) => onDraft(e.target.value)}
            />
            <button
              type="button"
              className="btn small"
              disabled={busy || draft.trim() === ""}
              onClick={onPost}
            >
              Send message
            </button>
          </div>
        </>
      )}
    </div>
  );
}
