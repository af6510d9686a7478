// The Lab's page head: what the Lab promises, and the acting user with what
// their role may do here.
import { EditorActingPanel, type EditorRights } from "../../shell/acting";
import type { UserRecord } from "../../api/replies";

interface Props {
  users: UserRecord[];
  usersLoaded: boolean;
  actor: number | null;
  setActor: (actor: number | null) => void;
  actingUser: UserRecord | null;
  rights: EditorRights;
}

export function LabPageHead({ users, usersLoaded, actor, setActor, actingUser, rights }: Props) {
  return (
    <div className="page-head">
      <div>
        <h2>Tech Pack Lab</h2>
        <p className="hint">
          Any change bumps the Tech Pack version — automatically, so a sample can never be sewn from
          a stale pack.
        </p>
      </div>
      <EditorActingPanel users={users} actor={actor} onChoose={setActor}>
        {actingUser && (
          <div className="hint">
            {rights.edit ? "Can edit packs" : "Cannot edit packs"} ·{" "}
            {rights.approve ? "Can approve & lock" : "Approvals are CEO / Project Manager work"}
          </div>
        )}
        {usersLoaded && users.length === 0 && (
          <div className="hint">
            Editing is open in this mode; lifecycle approvals unlock once a CEO or Project Manager
            account exists (Team &amp; Hiring).
          </div>
        )}
      </EditorActingPanel>
    </div>
  );
}
