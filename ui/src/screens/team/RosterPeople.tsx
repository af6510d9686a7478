// The people on the roster, each with its probation, pay and login.
import { formatMoney } from "../../api/money";
import type { Member, UserRecord } from "../../api/replies";
import { formFromMember } from "./members";
import type { Roster } from "./useRoster";

interface Props {
  roster: Roster;
  users: UserRecord[];
  canRoster: boolean;
}

export function RosterPeople({ roster, users, canRoster }: Props) {
  const { members, payVisible, setForm, setEditing } = roster;

  const loginOf = (member: Member) => {
    if (member.user_id === null || member.user_id === undefined) return "—";
    return users.find((user) => user.id === member.user_id)?.username ?? `#${member.user_id}`;
  };

  return (
    <>
      <h4>People</h4>
      {!payVisible && (
        <p className="hint">
          Salaries are hidden for your account. The CEO always sees them; a Project Manager sees
          them only when the CEO grants it below.
        </p>
      )}
      {members.length === 0 ? (
        <p className="hint">Nobody on the roster yet.</p>
      ) : (
        <table className="lab-table roster">
          <thead>
            <tr>
              <th>Name</th>
              <th>Designation</th>
              <th>Band</th>
              <th>Salary / month</th>
              <th>Joined</th>
              <th>Probation ends</th>
              <th>Designer?</th>
              <th>Designs</th>
              <th>Login</th>
              <th>Status</th>
              {canRoster && <th />}
            </tr>
          </thead>
          <tbody>
            {members.map((member) => (
              <tr key={member.id} data-member={member.display_name}>
                <td>{member.display_name}</td>
                <td>{member.designation}</td>
                <td>{member.band}</td>
                <td>{payVisible ? formatMoney(member.salary_minor, member.currency) : "Hidden"}</td>
                <td>{member.joined_date || "—"}</td>
                <td>{member.probation_ends || "—"}</td>
                <td>{member.designer_assignable ? "Yes" : "No"}</td>
                <td>{member.designs_count}</td>
                <td>{loginOf(member)}</td>
                <td>{member.status === "left" ? "Left" : "Active"}</td>
                {canRoster && (
                  <td>
                    <button
                      className="btn small ghost"
                      onClick={() => {
                        setForm(formFromMember(member));
                        setEditing(member.id);
                      }}
                    >
                      Edit
                    </button>
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}
