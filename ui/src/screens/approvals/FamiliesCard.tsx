// The families whose decisions are taken in their own screens: counted here,
// opened there.
import type { ApprovalFamily } from "../../api/approvals";

export function FamiliesCard({
  families,
  go,
}: {
  families: ApprovalFamily[];
  go: (id: string) => void;
}) {
  return (
    <div className="card approvals-card">
      <h3>Waiting in their own workspaces</h3>
      <div className="hint">
        These families keep their approvals where their gates already live — the count is here, the
        decision is there.
      </div>
      {families.map((family) => (
        <div key={family.key} className="approval-family" data-testid="approval-family">
          <span>
            <b>{family.count}</b> — {family.label}
          </span>
          <button className="btn small ghost" onClick={() => go(family.screen)}>
            Open
          </button>
        </div>
      ))}
    </div>
  );
}
