// The nudge of a workspace with one account: add the team so approvals can be shared.
import { writeText } from "../../shell/storage";

export const NUDGE_KEY = "lmr.lab.oneUserNudge";

interface Props {
  go?: (id: string) => void;
  onDismiss: () => void;
}

export function OneUserNudge({ go, onDismiss }: Props) {
  return (
    <div className="card notice">
      Only the CEO account exists. Add your team in Team &amp; Hiring so approvals can be shared.{" "}
      {go && (
        <button type="button" className="btn ghost small" onClick={() => go("team-hiring")}>
          Open Team &amp; Hiring
        </button>
      )}{" "}
      <button
        type="button"
        className="btn ghost small"
        onClick={() => {
          writeText(NUDGE_KEY, "dismissed");
          onDismiss();
        }}
      >
        Dismiss
      </button>
    </div>
  );
}
