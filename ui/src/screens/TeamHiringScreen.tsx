// Accounts and roles, and the HR roster behind them: salary bands, people,
// probation and the CEO's pay-visibility grants.
import { useEffect, useState } from "react";
import { useStatusAction } from "../shell/actions";
import { apiOps } from "../shell/apiOps";
import { userLabel, withActor } from "../shell/acting";
import { messageOf } from "../shell/files";
import { formatMoney, toMinor } from "../shell/format";
import type { Band, Grant, Member } from "../shell/replies";
import { listOf } from "../shell/seasons";
import { useSession, type UserRecord } from "../shell/session";
import { readStoredActorId, writeStoredActorId } from "../shell/storage";

export const roles = [
  "CEO",
  "Project Manager",
  "Designer",
  "Pattern Master",
  "Merchandiser",
  "Marketer",
  "Warehouse Manager",
  "Accountant",
  "Showroom Staff",
  "Viewer",
];

interface MemberForm {
  display_name: string;
  designation: string;
  band: string;
  salary: string;
  currency: string;
  joined_date: string;
  designer_assignable: boolean;
  designs_count: string;
  user_id: number | null;
  status: string;
}

const emptyMember: MemberForm = {
  display_name: "",
  designation: "",
  band: "",
  salary: "",
  currency: "BDT",
  joined_date: "",
  designer_assignable: false,
  designs_count: "0",
  user_id: null,
  status: "active",
};

// Keep the actor while it names an enabled user, else the CEO, else the first enabled user.
export function chooseActor(users: UserRecord[], current: number | null): number | null {
  const usable = users.filter((user) => !user.disabled);
  if (current !== null && usable.some((user) => user.id === current)) return current;
  return (usable.find((user) => user.is_ceo) ?? usable[0])?.id ?? null;
}

export function memberBody(form: MemberForm, payVisible: boolean, actor: number | null): Record<string, unknown> {
  const designs = Number(form.designs_count);
  const body: Record<string, unknown> = {
    display_name: form.display_name.trim(),
    designation: form.designation.trim(),
    band: form.band,
    joined_date: form.joined_date || null,
    designer_assignable: form.designer_assignable,
    designs_count: Number.isFinite(designs) && form.designs_count.trim() !== "" ? designs : 0,
    user_id: form.user_id,
    status: form.status,
  };
  if (payVisible) {
    const salary = toMinor(form.salary);
    body.salary_minor = salary;
    body.currency = salary === null ? null : form.currency || null;
  }
  return withActor(body, actor);
}

function formFromMember(member: Member): MemberForm {
  return {
    display_name: member.display_name,
    designation: member.designation,
    band: member.band ?? "",
    salary: typeof member.salary_minor === "number" ? String(member.salary_minor / 100) : "",
    currency: member.currency || "BDT",
    joined_date: member.joined_date || "",
    designer_assignable: Boolean(member.designer_assignable),
    designs_count: String(member.designs_count ?? 0),
    user_id: member.user_id ?? null,
    status: member.status || "active",
  };
}

export function TeamHiringScreen() {
  const { state } = useSession();
  const signedIn = state?.user ?? null;
  const [users, setUsers] = useState<UserRecord[]>([]);
  const [chosen, setChosen] = useState<number | null>(() => readStoredActorId());
  const [perms, setPerms] = useState({ manage: false, roster: false });
  const [error, setError] = useState<string | null>(null);
  const actor = signedIn?.id ?? chosen;

  const loadUsers = async () => {
    try {
      const list = listOf(await apiOps.users(), "users");
      setUsers(list);
      setChosen((current) => chooseActor(list, current));
      setError(null);
    } catch (failure) {
      setError(`⚠ ${messageOf(failure)}`);
    }
  };

  useEffect(() => {
    void loadUsers();
  }, []);

  useEffect(() => {
    if (actor !== null) writeStoredActorId(actor);
  }, [actor]);

  useEffect(() => {
    let live = true;
    if (actor === null) {
      setPerms({ manage: false, roster: false });
      return;
    }
    Promise.all([apiOps.can(actor, "users", "edit"), apiOps.can(actor, "team", "edit")])
      .then(([users, team]) => live && setPerms({ manage: users?.can === true, roster: team?.can === true }))
      .catch(() => live && setPerms({ manage: false, roster: false }));
    return () => {
      live = false;
    };
  }, [actor]);

  // An empty workspace lets the first account be made.
  const canManage = users.length === 0 ? true : perms.manage;
  const canRoster = users.length === 0 ? true : perms.roster;
  const actingUser = users.find((user) => user.id === actor) ?? null;

  return (
    <div>
      <div className="page-head">
        <h2>Team &amp; Hiring</h2>
        <p>
          Who can sign in and what they may do — and the roster behind them: designations on salary bands, probation
          counted from the joining date. People are disabled, never deleted. The hiring pipeline is planned — it is not in
          this build yet. This desktop roster is local to this PC; web team sign-ins are a separate service roster and the
          two do not sync yet.
        </p>
      </div>
      {error && <div className="error">{error}</div>}

      <div className="card acting-panel">
        {signedIn ? (
          <div className="field">
            <label>Signed in as</label>
            <div>
              {userLabel(signedIn)}. While sign-in is on there is no picker: the signed-in person is the actor on everything.
            </div>
          </div>
        ) : (
          <div className="field">
            <label htmlFor="team-actor">Acting as</label>
            {users.length === 0 ? (
              <div className="hint">No accounts yet — create the CEO account below to begin</div>
            ) : (
              <select
                id="team-actor"
                value={actor === null ? "" : String(actor)}
                onChange={(event) => setChosen(event.target.value === "" ? null : Number(event.target.value))}
              >
                {actor === null && <option value="">—</option>}
                {users.map((user) => (
                  <option key={user.id} value={String(user.id)} disabled={Boolean(user.disabled)}>
                    {userLabel(user)}
                    {user.disabled ? " (disabled)" : ""}
                  </option>
                ))}
              </select>
            )}
          </div>
        )}
        {actingUser && (
          <div className="hint permission-line">
            {perms.manage ? "Can manage users" : "Cannot manage users"} ·{" "}
            {perms.roster ? "Can edit the roster" : "Cannot edit the roster"}
          </div>
        )}
      </div>

      <AccountsCard
        users={users}
        actor={actor}
        actingUser={actingUser}
        canManage={canManage}
        signInOn={state?.enabled === true}
        reload={loadUsers}
      />
      <RosterCard users={users} actor={actor} actingUser={actingUser} canRoster={canRoster} />
    </div>
  );
}

interface AccountsProps {
  users: UserRecord[];
  actor: number | null;
  actingUser: UserRecord | null;
  canManage: boolean;
  // While signed in, resetting one's own password asks for the current one.
  signInOn: boolean;
  reload: () => Promise<void>;
}

function AccountsCard({ users, actor, actingUser, canManage, signInOn, reload }: AccountsProps) {
  const [username, setUsername] = useState("");
  const [role, setRole] = useState("Designer");
  const [password, setPassword] = useState("");
  const [roleChoices, setRoleChoices] = useState<Record<number, string>>({});
  const [resetFor, setResetFor] = useState<number | null>(null);
  const [resetText, setResetText] = useState("");
  const [resetCurrent, setResetCurrent] = useState("");
  const { busy, status, run } = useStatusAction(() => reload());
  const hasCeo = users.some((user) => user.is_ceo);
  const noUsers = users.length === 0;
  const newRole = noUsers ? "CEO" : role;


  const create = () =>
    run(
      () =>
        apiOps.createUser(withActor({ username: username.trim(), role: newRole, password, must_change: true }, actor)),
      "Account created ✓ — its password is temporary and must be changed at first sign-in",
      () => {
        setUsername("");
        setPassword("");
        setRole("Designer");
      },
    );

  const newRoles = hasCeo ? roles.filter((name) => name !== "CEO") : roles;

  return (
    <div className="card">
      <h3>Users &amp; Roles</h3>
      {!hasCeo && (
        <p className="hint">
          This workspace has no accounts yet. Create the <b>CEO</b> account first — it is created once, here, and can
          never be granted to anyone afterwards.
        </p>
      )}
      {users.length > 0 && (
        <table className="lab-table accounts">
          <thead>
            <tr>
              <th>Username</th>
              <th>Role</th>
              <th>Status</th>
              <th>Password</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {users.map((user) => {
              const choice = roleChoices[user.id] ?? user.role;
              const isCeo = Boolean(user.is_ceo);
              return (
                <tr key={user.id} data-user={user.username}>
                  <td>
                    {user.username}
                    {user.must_change && <span className="hint"> · must change password</span>}
                  </td>
                  <td>
                    {isCeo ? (
                      <>
                        CEO <span className="hint">(locked — the CEO account's role cannot change)</span>
                      </>
                    ) : (
                      <>
                        <select
                          aria-label={`Role of ${user.username}`}
                          value={choice}
                          disabled={!canManage || Boolean(user.disabled)}
                          onChange={(event) => setRoleChoices({ ...roleChoices, [user.id]: event.target.value })}
                        >
                          {roles
                            .filter((name) => name !== "CEO")
                            .map((name) => (
                              <option key={name}>{name}</option>
                            ))}
                        </select>{" "}
                        <button
                          className="btn small"
                          disabled={!canManage || Boolean(user.disabled) || busy || choice === user.role}
                          onClick={() =>
                            void run(
                              () => apiOps.changeUserRole(user.id, withActor({ role: choice }, actor)),
                              `${user.username} is now ${choice} ✓`,
                            )
                          }
                        >
                          Apply
                        </button>
                        {choice === "Project Manager" && user.role !== "Project Manager" && (
                          <div className="hint">Only the CEO can grant the Project Manager role — the core refuses anyone else.</div>
                        )}
                      </>
                    )}
                  </td>
                  <td>{user.disabled ? "Disabled" : "Active"}</td>
                  <td>
                    {isCeo && (actingUser === null || actingUser.id !== user.id) ? (
                      <span className="hint">Only the CEO can change the CEO's password</span>
                    ) : resetFor === user.id ? (
                      <>
                        {signInOn && actor === user.id && (
                          <>
                            <input
                              type="password"
                              placeholder="Current password"
                              value={resetCurrent}
                              onChange={(event) => setResetCurrent(event.target.value)}
                            />{" "}
                          </>
                        )}
                        <input
                          type="password"
                          placeholder="New temporary password"
                          value={resetText}
                          onChange={(event) => setResetText(event.target.value)}
                        />{" "}
                        <button
                          className="btn small"
                          disabled={!canManage || busy || resetText.length < 8}
                          onClick={() =>
                            void run(
                              () =>
                                apiOps.resetUserPassword(
                                  user.id,
                                  withActor(
                                    signInOn && actor === user.id
                                      ? { password: resetText, current_password: resetCurrent }
                                      : { password: resetText },
                                    actor,
                                  ),
                                ),
                              `Password reset for ${user.username} ✓ — it must be changed at next sign-in`,
                              () => {
                                setResetFor(null);
                                setResetText("");
                                setResetCurrent("");
                              },
                            )
                          }
                        >
                          Set
                        </button>
                      </>
                    ) : (
                      <button
                        className="btn small ghost"
                        disabled={!canManage}
                        onClick={() => {
                          setResetFor(user.id);
                          setResetText("");
                          setResetCurrent("");
                        }}
                      >
                        Reset password
                      </button>
                    )}
                  </td>
                  <td>
                    {!isCeo &&
                      (user.disabled ? (
                        <button
                          className="btn small ghost"
                          disabled={!canManage || busy}
                          onClick={() =>
                            void run(() => apiOps.enableUser(user.id, withActor({}, actor)), `${user.username} re-enabled ✓`)
                          }
                        >
                          Enable
                        </button>
                      ) : (
                        <button
                          className="btn small ghost"
                          disabled={!canManage || busy}
                          onClick={() =>
                            void run(
                              () => apiOps.disableUser(user.id, withActor({}, actor)),
                              `${user.username} disabled ✓ — the account is kept, never deleted`,
                            )
                          }
                        >
                          Disable
                        </button>
                      ))}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <div className="new-account">
        <div className="row3">
          <div className="field">
            <label htmlFor="new-username">New username</label>
            <input id="new-username" value={username} onChange={(event) => setUsername(event.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="new-role">Role</label>
            <select id="new-role" value={newRole} disabled={noUsers} onChange={(event) => setRole(event.target.value)}>
              {(noUsers ? ["CEO"] : newRoles).map((name) => (
                <option key={name}>{name}</option>
              ))}
            </select>
          </div>
          <div className="field">
            <label htmlFor="new-password">Temporary password (8+ characters)</label>
            <input id="new-password" type="password" value={password} onChange={(event) => setPassword(event.target.value)} />
          </div>
        </div>
        {newRole === "Project Manager" && actingUser && !actingUser.is_ceo && (
          <p className="hint">
            Only the CEO can create a Project Manager — acting as {actingUser.username}, the core will refuse this. Switch
            "Acting as" to the CEO.
          </p>
        )}
        <button
          className="btn olive"
          disabled={!canManage || busy || username.trim() === "" || password.length < 8}
          onClick={() => void create()}
        >
          Create account
        </button>
      </div>
      {status && <div className="status-line">{status}</div>}
    </div>
  );
}

interface RosterProps {
  users: UserRecord[];
  actor: number | null;
  actingUser: UserRecord | null;
  canRoster: boolean;
}

function RosterCard({ users, actor, actingUser, canRoster }: RosterProps) {
  const [bands, setBands] = useState<Band[]>([]);
  const [members, setMembers] = useState<Member[]>([]);
  const [payVisible, setPayVisible] = useState(true);
  const [grants, setGrants] = useState<Grant[]>([]);
  const [bandName, setBandName] = useState("");
  const [bandFigure, setBandFigure] = useState("");
  const [bandCurrency, setBandCurrency] = useState("BDT");
  const [form, setForm] = useState<MemberForm>(emptyMember);
  const [editing, setEditing] = useState<number | null>(null);
  const { busy, status, setStatus, run } = useStatusAction(() => load());

  const load = async () => {
    try {
      const [bandReply, memberReply, grantReply] = await Promise.all([
        apiOps.teamRoleBands(),
        apiOps.teamMembers(actor),
        apiOps.teamPayGrants(),
      ]);
      setBands(listOf(bandReply, "role_bands"));
      setMembers(listOf(memberReply, "members"));
      setPayVisible(memberReply?.pay_visible !== false);
      setGrants(listOf(grantReply, "grants"));
    } catch (failure) {
      setStatus(`⚠ ${messageOf(failure)}`);
    }
  };

  useEffect(() => {
    void load();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [actor]);


  const addBand = () =>
    run(
      () =>
        apiOps.createTeamRoleBand(
          withActor({ name: bandName.trim(), salary_minor: toMinor(bandFigure), currency: bandCurrency || null }, actor),
        ),
      "Salary band added ✓",
      () => {
        setBandName("");
        setBandFigure("");
        setBandCurrency("BDT");
      },
    );

  const saveMember = () => {
    const body = memberBody(form, payVisible, actor);
    const reset = () => {
      setForm(emptyMember);
      setEditing(null);
    };
    if (editing !== null) return run(() => apiOps.updateTeamMember(editing, body), "Roster entry saved ✓", reset);
    return run(() => apiOps.createTeamMember(body), "Added to the roster ✓", reset);
  };

  const loginOf = (member: Member) => {
    if (member.user_id === null || member.user_id === undefined) return "—";
    return users.find((user) => user.id === member.user_id)?.username ?? `#${member.user_id}`;
  };

  const pmGrants = grants.filter((grant) => grant.role === "Project Manager");
  const showGrants = Boolean(actingUser?.is_ceo) && pmGrants.length > 0;
  const memberReady = !busy && form.display_name.trim() !== "" && form.designation.trim() !== "" && form.band !== "";

  return (
    <div className="card">
      <h3>Roster</h3>
      <p className="hint">
        The HR record — separate from logins above. A designation cannot be saved without a salary band; joining date
        starts a 90-day probation the core counts for you.
      </p>

      <h4>Salary bands</h4>
      {bands.length === 0 ? (
        <p className="hint">
          No salary bands yet. Add your first band below — the band table starts empty on purpose: your payroll figures are
          yours, so the app ships the mechanism, never sample numbers.
        </p>
      ) : (
        <table className="lab-table">
          <thead>
            <tr>
              <th>Band</th>
              <th>Monthly figure</th>
            </tr>
          </thead>
          <tbody>
            {bands.map((band) => (
              <tr key={band.id}>
                <td>{band.name}</td>
                <td>{formatMoney(band.salary_minor, band.currency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {canRoster && (
        <div className="row3">
          <div className="field">
            <label htmlFor="band-name">Band name</label>
            <input id="band-name" value={bandName} onChange={(event) => setBandName(event.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="band-figure">Monthly figure</label>
            <input id="band-figure" type="number" value={bandFigure} onChange={(event) => setBandFigure(event.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="band-currency">Currency</label>
            <input id="band-currency" value={bandCurrency} onChange={(event) => setBandCurrency(event.target.value)} />
          </div>
          <button
            className="btn"
            disabled={busy || bandName.trim() === "" || bandFigure === ""}
            onClick={() => void addBand()}
          >
            Add band
          </button>
        </div>
      )}

      <h4>People</h4>
      {!payVisible && (
        <p className="hint">
          Salaries are hidden for your account. The CEO always sees them; a Project Manager sees them only when the CEO
          grants it below.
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

      {canRoster && (
        <div className="member-form">
          <h4>{editing !== null ? "Edit roster entry" : "Add to the roster"}</h4>
          <div className="row3">
            <div className="field">
              <label htmlFor="member-name">Name</label>
              <input
                id="member-name"
                value={form.display_name}
                onChange={(event) => setForm({ ...form, display_name: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="member-designation">Designation</label>
              <input
                id="member-designation"
                value={form.designation}
                onChange={(event) => setForm({ ...form, designation: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="member-band">Salary band</label>
              <select id="member-band" value={form.band} onChange={(event) => setForm({ ...form, band: event.target.value })}>
                <option value="">— pick a band —</option>
                {bands.map((band) => (
                  <option key={band.id} value={band.name}>
                    {band.name}
                  </option>
                ))}
              </select>
            </div>
            <div className="field">
              <label htmlFor="member-salary">Salary / month{payVisible ? "" : " (hidden for you)"}</label>
              <input
                id="member-salary"
                type="number"
                disabled={!payVisible}
                value={form.salary}
                onChange={(event) => setForm({ ...form, salary: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="member-currency">Currency</label>
              <input
                id="member-currency"
                disabled={!payVisible}
                value={form.currency}
                onChange={(event) => setForm({ ...form, currency: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="member-joined">Joining date</label>
              <input
                id="member-joined"
                type="date"
                value={form.joined_date}
                onChange={(event) => setForm({ ...form, joined_date: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="member-login">Login (optional)</label>
              <select
                id="member-login"
                value={form.user_id === null ? "" : String(form.user_id)}
                onChange={(event) => setForm({ ...form, user_id: event.target.value === "" ? null : Number(event.target.value) })}
              >
                <option value="">— none —</option>
                {users.map((user) => (
                  <option key={user.id} value={String(user.id)}>
                    {userLabel(user)}
                  </option>
                ))}
              </select>
            </div>
            <div className="field">
              <label htmlFor="member-designs">Designs</label>
              <input
                id="member-designs"
                type="number"
                value={form.designs_count}
                onChange={(event) => setForm({ ...form, designs_count: event.target.value })}
              />
            </div>
            {editing !== null && (
              <div className="field">
                <label htmlFor="member-status">Status</label>
                <select id="member-status" value={form.status} onChange={(event) => setForm({ ...form, status: event.target.value })}>
                  <option value="active">Active</option>
                  <option value="left">Left</option>
                </select>
              </div>
            )}
          </div>
          <label className="check">
            <input
              type="checkbox"
              checked={form.designer_assignable}
              onChange={(event) => setForm({ ...form, designer_assignable: event.target.checked })}
            />{" "}
            Can be assigned designs
          </label>
          <div className="actions">
            <button className="btn olive" disabled={!memberReady} onClick={() => void saveMember()}>
              {editing !== null ? "Save entry" : "Add person"}
            </button>
            {editing !== null && (
              <button
                className="btn ghost"
                onClick={() => {
                  setForm(emptyMember);
                  setEditing(null);
                }}
              >
                Cancel edit
              </button>
            )}
          </div>
          {bands.length === 0 && (
            <p className="hint">Add a salary band above first — a designation cannot be saved without one.</p>
          )}
        </div>
      )}

      {showGrants && (
        <div className="grants">
          <h4>Pay visibility</h4>
          <p className="hint">
            You always see salaries. Grant a Project Manager sight of them only if they run payroll with you — the grant is
            yours alone to give or take back.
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
                    () => apiOps.setTeamPayVisibility(grant.user_id, { actor_id: actor, visible }),
                    visible ? `${grant.username} can now see salaries ✓` : `${grant.username} can no longer see salaries ✓`,
                  );
                }}
              />{" "}
              {grant.username} (Project Manager) can see salaries
            </label>
          ))}
        </div>
      )}
      {status && <div className="status-line">{status}</div>}
    </div>
  );
}
