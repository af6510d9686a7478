// The acting user shared by every screen that changes data, and the
// permission probe weighed against it.
import { useEffect, useState, type ReactNode } from "react";
import { apiOps } from "./apiOps";
import { listOf } from "./seasons";
import { useSession, type UserRecord } from "./session";
import { readStoredActorId, writeStoredActorId } from "./storage";

export function userLabel(user: UserRecord): string {
  return `${user.username} — ${user.role}`;
}

// The remembered acting user, replaced by the signed-in user while there is one.
export function useActingUser(): [number | null, (id: number | null) => void] {
  const { state } = useSession();
  const [chosen, setChosen] = useState<number | null>(() => readStoredActorId());
  const signedIn = state?.user?.id ?? null;
  const actor = signedIn ?? chosen;
  useEffect(() => {
    if (actor !== null) writeStoredActorId(actor);
  }, [actor]);
  return [actor, setChosen];
}

export function useUsers(): [UserRecord[], boolean, () => Promise<void>, string | null] {
  const [users, setUsers] = useState<UserRecord[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const reload = async () => {
    try {
      setUsers(listOf(await apiOps.users(), "users"));
      setError(null);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setLoaded(true);
    }
  };
  useEffect(() => {
    void reload();
  }, []);
  return [users, loaded, reload, error];
}

// With the acting user set, actor_id joins the body; without one it is left out.
export function withActor<T extends Record<string, unknown>>(body: T, actor: number | null): T & { actor_id?: number } {
  return actor === null ? body : { ...body, actor_id: actor };
}

// Asks the core for each verb in parallel whenever the actor changes; no actor
// or a failed probe means not allowed.
export function usePermissions(actor: number | null, probes: Record<string, [string, string]>): Record<string, boolean> {
  const names = Object.keys(probes);
  const key = JSON.stringify(probes);
  const none = Object.fromEntries(names.map((name) => [name, false]));
  const [allowed, setAllowed] = useState<Record<string, boolean>>(none);
  useEffect(() => {
    let live = true;
    if (actor === null) {
      setAllowed(none);
      return;
    }
    Promise.all(names.map((name) => apiOps.can(actor, probes[name][0], probes[name][1]).then((reply) => reply?.can === true)))
      .then((answers) => {
        if (live) setAllowed(Object.fromEntries(names.map((name, i) => [name, answers[i]])));
      })
      .catch(() => {
        if (live) setAllowed(none);
      });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [actor, key]);
  return allowed;
}

interface PanelProps {
  users: UserRecord[];
  actor: number | null;
  onChoose: (id: number | null) => void;
  signedInSentence: string;
  emptyHint: ReactNode;
  children?: ReactNode;
}

// "Signed in as" with the session user, or "Acting as" with a picker.
export function ActingUserPanel({ users, actor, onChoose, signedInSentence, emptyHint, children }: PanelProps) {
  const { state } = useSession();
  const signedIn = state?.user ?? null;
  if (signedIn) {
    return (
      <div className="card acting-panel">
        <div className="field">
          <label>Signed in as</label>
          <div>
            {userLabel(signedIn)}
            {signedInSentence}
          </div>
        </div>
        {children}
      </div>
    );
  }
  return (
    <div className="card acting-panel">
      <div className="field">
        <label htmlFor="acting-user">Acting as</label>
        {users.length === 0 ? (
          <div className="hint">{emptyHint}</div>
        ) : (
          <select
            id="acting-user"
            value={actor === null ? "" : String(actor)}
            onChange={(event) => onChoose(event.target.value === "" ? null : Number(event.target.value))}
          >
            <option value="">—</option>
            {users.map((user) => (
              <option key={user.id} value={String(user.id)} disabled={Boolean(user.disabled)}>
                {userLabel(user)}
                {user.disabled ? " (disabled)" : ""}
              </option>
            ))}
          </select>
        )}
      </div>
      {children}
    </div>
  );
}
