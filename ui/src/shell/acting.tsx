// The acting user shared by every screen that changes data, and the
// permission probe weighed against it.
import * as peopleApi from "../api/people";
import {
  useEffect,
  useEffectEvent,
  useState,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import { listOf } from "./seasons";
import type { UserRecord } from "../api/replies";
import { useSession } from "./session";
import { readStoredActorId, writeStoredActorId } from "./storage";
import { attempt, orElse } from "./request";
import { settleActor } from "./actorChoice";
import { ChoiceSelect } from "./fields";

export function userLabel(user: UserRecord): string {
  return `${user.username} — ${user.role}`;
}

// The remembered acting user, replaced by the signed-in user while there is one.
export function useActingUser(): [number | null, Dispatch<SetStateAction<number | null>>] {
  const { state } = useSession();
  const [chosen, setChosen] = useState<number | null>(() => readStoredActorId());
  const signedIn = state?.user?.id ?? null;
  const actor = signedIn ?? chosen;
  useEffect(() => {
    if (actor !== null) writeStoredActorId(actor);
  }, [actor]);
  return [actor, setChosen];
}

// The workspace users from GET /users, read at once and again by `reload`;
// `onRead` sees every list read. A failed read keeps the list and gives `error`.
export function useUsers(
  onRead?: (users: UserRecord[]) => void,
): [UserRecord[], boolean, () => Promise<void>, string | null] {
  const [users, setUsers] = useState<UserRecord[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const reload = async () => {
    const read = await attempt(() => peopleApi.users());
    if (read.ok) {
      const list = listOf(read.value, "users");
      setUsers(list);
      onRead?.(list);
      setError(null);
    } else {
      setError(read.message);
    }
    setLoaded(true);
  };
  const readFirstUsers = useEffectEvent(() => void reload());
  useEffect(() => readFirstUsers(), []);
  return [users, loaded, reload, error];
}

// A verb to ask about: the module and the verb as the core names them.
export type Probe = readonly [module: string, verb: string];

// Asks the core about every probe in parallel; one failed probe makes every
// answer "not allowed".
export async function askPermissions<K extends string>(
  actor: number,
  probes: Record<K, Probe>,
): Promise<Record<K, boolean>> {
  const names = Object.keys(probes) as K[];
  const answers = await orElse(
    () => Promise.all(names.map((name) => peopleApi.can(actor, probes[name][0], probes[name][1]))),
    null,
  );
  return Object.fromEntries(names.map((name, i) => [name, answers?.[i]?.can === true])) as Record<
    K,
    boolean
  >;
}

export interface Permissions<K extends string> {
  allowed: Record<K, boolean>;
  // False while the answers for the current actor are still awaited.
  settled: boolean;
}

// The core's answers for the acting user, asked again whenever the actor
// changes. With no actor, and until the actor's own answers arrive, nothing is
// allowed: an answer given for another actor is never used.
export function usePermissions<K extends string>(
  actor: number | null,
  probes: Record<K, Probe>,
): Permissions<K> {
  const key = JSON.stringify([actor, probes]);
  const [answered, setAnswered] = useState<{ key: string; allowed: Record<K, boolean> } | null>(
    null,
  );
  const askForActor = useEffectEvent(() => {
    if (actor === null) return;
    let live = true;
    void askPermissions(actor, probes).then((allowed) => {
      if (live) setAnswered({ key, allowed });
    });
    return () => {
      live = false;
    };
  });
  useEffect(() => askForActor(), [key]);
  if (actor !== null && answered?.key === key) return { allowed: answered.allowed, settled: true };
  const none = Object.fromEntries(Object.keys(probes).map((name) => [name, false])) as Record<
    K,
    boolean
  >;
  return { allowed: none, settled: actor === null };
}

// Whether the picker offers "—" (nobody) always, or only until someone is chosen.
export type NoneChoice = "always" | "until-chosen";

interface PanelProps {
  users: UserRecord[];
  actor: number | null;
  onChoose: (id: number | null) => void;
  signedInSentence: string;
  emptyHint: ReactNode;
  noneChoice?: NoneChoice;
  children?: ReactNode;
}

// "Signed in as" with the session user, or "Acting as" with a picker.
export function ActingUserPanel({
  users,
  actor,
  onChoose,
  signedInSentence,
  emptyHint,
  noneChoice = "always",
  children,
}: PanelProps) {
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
          <ChoiceSelect
            id="acting-user"
            value={actor === null ? "" : String(actor)}
            onChange={(id) => onChoose(id === "" ? null : Number(id))}
            choices={users.map((user) => [
              String(user.id),
              `${userLabel(user)}${user.disabled ? " (disabled)" : ""}`,
            ])}
            disabledValues={users.filter((user) => user.disabled).map((user) => String(user.id))}
          >
            {(noneChoice === "always" || actor === null) && <option value="">—</option>}
          </ChoiceSelect>
        )}
      </div>
      {children}
    </div>
  );
}

type ChoiceProps = Pick<PanelProps, "users" | "actor" | "onChoose" | "children">;

// The panel of a screen whose actions run in workspace mode while the
// workspace has no users; `note` adds what such a workspace cannot do.
export function WorkspaceActingPanel({
  emptyHint = "No workspace users yet — actions run in workspace mode. Create users in Team & Hiring to name an actor.",
  note,
  ...props
}: ChoiceProps & { emptyHint?: string; note?: string }) {
  const hint = note === undefined ? emptyHint : `${emptyHint} ${note}`;
  return <ActingUserPanel {...props} signedInSentence="." emptyHint={hint} />;
}

// The panel of a screen that edits and approves: "—" is offered only until
// someone is chosen.
export function EditorActingPanel(props: ChoiceProps) {
  return (
    <ActingUserPanel
      {...props}
      noneChoice="until-chosen"
      signedInSentence=". While sign-in is on there is no picker: the signed-in person is the actor on everything."
      emptyHint="Single-user workspace (no team accounts yet)"
    />
  );
}

export type EditorRights = { edit: boolean; approve: boolean };

// The acting user of a screen that edits and approves, settled on every list of
// users read, and its edit and approve rights. A workspace without users may
// edit but approves nothing.
export function useEditorActor(probes: Record<keyof EditorRights, Probe>) {
  const { state: session } = useSession();
  const [actor, setActor] = useActingUser();
  const [users, usersLoaded] = useUsers((list) =>
    setActor((now) => (session?.user ? now : settleActor(now, list))),
  );
  const probed = usePermissions(actor, probes);
  const rights: EditorRights = users.length === 0 ? { edit: true, approve: false } : probed.allowed;
  const actingUser = users.find((user) => user.id === actor) ?? null;
  return { actor, setActor, users, usersLoaded, rights, actingUser };
}
