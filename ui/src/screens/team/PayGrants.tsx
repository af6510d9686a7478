// The CEO's pay-visibility grants for the Project Managers.
import * as peopleApi from "../../api/people";
import type { Grant } from "../../api/replies";
import type { Roster } from "./useRoster";

interface Props {
  roster: Roster;
  pmGrants: Grant[];
  actor: number | null;
}

export function PayGrants({ roster, pmGrants, actor }: Props) {
  const { busy, run } = roster;
  return (
    <div className="grants">
      <h4>Pay visibility</h4>
      <p className="hint">
        You always see salaries. Grant a Project Manager sight of them only if they run payroll with
        you — the grant is yours alone to give or take back.
      </p>
      {pmGrants.map((grant) => (
        <label key={grant.user_id} className="check">
          <input
            type="checkbox"
            checked={grant.pay_visible}
            disabled={busy}
            onChange={(event) => {
              const visible = event.target.checked;
              void run(
                () => peopleApi.setTeamPayVisibility(grant.user_id, visible, actor),
                visible
                  ? `${grant.username} can now see salaries ✓`
                  : `${grant.username} can no longer see salaries ✓`,
              );
            }}
          />{" "}
          {grant.username} (Project Manager) can see salaries
        </label>
      ))}
    </div>
  );
}
