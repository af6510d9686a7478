// "Roster": salary bands, the people on the roster with their probation, and
// the CEO's pay-visibility grants for Project Managers.
import type { UserRecord } from "../../api/replies";
import { ActionLines } from "../../shell/screenAction";
import { MemberFormCard } from "./MemberFormCard";
import { PayGrants } from "./PayGrants";
import { RosterPeople } from "./RosterPeople";
import { SalaryBands } from "./SalaryBands";
import { useRoster } from "./useRoster";

interface RosterProps {
  users: UserRecord[];
  actor: number | null;
  actingUser: UserRecord | null;
  canRoster: boolean;
}

export function RosterCard({ users, actor, actingUser, canRoster }: RosterProps) {
  const roster = useRoster(actor);
  const { grants, action } = roster;

  const pmGrants = grants.filter((grant) => grant.role === "Project Manager");
  const showGrants = Boolean(actingUser?.is_ceo) && pmGrants.length > 0;

  return (
    <div className="card">
      <h3>Roster</h3>
      <p className="hint">
        The HR record — separate from logins above. A designation cannot be saved without a salary
        band; joining date starts a 90-day probation the core counts for you.
      </p>

      <SalaryBands roster={roster} canRoster={canRoster} />

      <RosterPeople roster={roster} users={users} canRoster={canRoster} />

      {canRoster && <MemberFormCard roster={roster} users={users} />}

      {showGrants && <PayGrants roster={roster} pmGrants={pmGrants} actor={actor} />}
      <ActionLines action={action} status="status-line" failed="status-line" />
    </div>
  );
}
