// Accounts and roles, and the HR roster behind them: salary bands, people,
// probation and the CEO's pay-visibility grants.
import { ActingUserPanel, useActingUser, usePermissions, useUsers } from "../../shell/acting";
import { useSession } from "../../shell/session";
import { chooseActor } from "./accounts";
import { AccountsCard } from "./AccountsCard";
import { RosterCard } from "./RosterCard";

const probes = { manage: ["users", "edit"], roster: ["team", "edit"] } as const;

export function TeamHiringScreen() {
  const { state } = useSession();
  const [actor, setChosen] = useActingUser();
  // Every list read settles the actor anew: a disabled or missing one gives way.
  const [users, , reloadUsers, usersError] = useUsers((list) =>
    setChosen((current) => chooseActor(list, current)),
  );
  const { allowed: perms } = usePermissions(actor, probes);

  // An empty workspace lets the first account be made.
  const canManage = users.length === 0 ? true : perms.manage;
  const canRoster = users.length === 0 ? true : perms.roster;
  const actingUser = users.find((user) => user.id === actor) ?? null;

  return (
    <div>
      <div className="page-head">
        <h2>Team &amp; Hiring</h2>
        <p>
          Who can sign in and what they may do — and the roster behind them: designations on salary
          bands, probation counted from the joining date. People are disabled, never deleted. The
          hiring pipeline is planned — it is not in this build yet. This desktop roster is local to
          this PC; web team sign-ins are a separate service roster and the two do not sync yet.
        </p>
      </div>
      {usersError !== null && <div className="error">⚠ {usersError}</div>}

      <ActingUserPanel
        users={users}
        actor={actor}
        onChoose={setChosen}
        signedInSentence=". While sign-in is on there is no picker: the signed-in person is the actor on everything."
        emptyHint="No accounts yet — create the CEO account below to begin"
        noneChoice="until-chosen"
      >
        {actingUser && (
          <div className="hint permission-line">
            {perms.manage ? "Can manage users" : "Cannot manage users"} ·{" "}
            {perms.roster ? "Can edit the roster" : "Cannot edit the roster"}
          </div>
        )}
      </ActingUserPanel>

      <AccountsCard
        users={users}
        actor={actor}
        actingUser={actingUser}
        canManage={canManage}
        signInOn={state?.enabled === true}
        reload={reloadUsers}
      />
      <RosterCard users={users} actor={actor} actingUser={actingUser} canRoster={canRoster} />
    </div>
  );
}
