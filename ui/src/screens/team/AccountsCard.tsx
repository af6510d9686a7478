// "Users & Roles": the workspace's accounts, their roles, password resets,
// disabling and enabling, and the new-account form.
import * as peopleApi from "../../api/people";
import { useState } from "react";
import { useAction, useHolds } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import type { UserRecord } from "../../api/replies";
import { roles } from "./accounts";
import { ChoiceSelect } from "../../shell/fields";

interface AccountsProps {
  users: UserRecord[];
  actor: number | null;
  actingUser: UserRecord | null;
  canManage: boolean;
  // While signed in, resetting one's own password asks for the current one.
  signInOn: boolean;
  reload: () => Promise<void>;
}

export function AccountsCard({
  users,
  actor,
  actingUser,
  canManage,
  signInOn,
  reload,
}: AccountsProps) {
  const [username, setUsername] = useState("");
  const [role, setRole] = useState("Designer");
  const [password, setPassword] = useState("");
  const [roleChoices, setRoleChoices] = useState<Record<number, string>>({});
  const [resetFor, setResetFor] = useState<number | null>(null);
  const [resetText, setResetText] = useState("");
  const [resetCurrent, setResetCurrent] = useState("");
  const action = useAction({ failureAsStatus: true, reload });
  useHolds(action, [username, role, password, roleChoices, resetFor, resetText, resetCurrent]);
  const { busy, act } = action;
  const hasCeo = users.some((user) => user.is_ceo);
  const noUsers = users.length === 0;
  const newRole = noUsers ? "CEO" : role;

  const create = () =>
    act(
      () =>
        peopleApi.createUser(
          { username: username.trim(), role: newRole, password, must_change: true },
          actor,
        ),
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
          This workspace has no accounts yet. Create the <b>CEO</b> account first — it is created
          once, here, and can never be granted to anyone afterwards.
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
                        CEO{" "}
                        <span className="hint">
                          (locked — the CEO account's role cannot change)
                        </span>
                      </>
                    ) : (
                      <>
                        <ChoiceSelect
                          aria-label={`Role of ${user.username}`}
                          value={choice}
                          disabled={!canManage || Boolean(user.disabled)}
                          onChange={(role) => setRoleChoices({ ...roleChoices, [user.id]: role })}
                          choices={roles.filter((name) => name !== "CEO")}
                        />{" "}
                        <button
                          className="btn small"
                          disabled={
                            !canManage || Boolean(user.disabled) || busy || choice === user.role
                          }
                          onClick={() =>
                            void act(
                              () => peopleApi.changeUserRole(user.id, { role: choice }, actor),
                              `${user.username} is now ${choice} ✓`,
                            )
                          }
                        >
                          Apply
                        </button>
                        {choice === "Project Manager" && user.role !== "Project Manager" && (
                          <div className="hint">
                            Only the CEO can grant the Project Manager role — the core refuses
                            anyone else.
                          </div>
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
                            void act(
                              () =>
                                peopleApi.resetUserPassword(
                                  user.id,
                                  signInOn && actor === user.id
                                    ? { password: resetText, current_password: resetCurrent }
                                    : { password: resetText },
                                  actor,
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
                            void act(
                              () => peopleApi.enableUser(user.id, actor),
                              `${user.username} re-enabled ✓`,
                            )
                          }
                        >
                          Enable
                        </button>
                      ) : (
                        <button
                          className="btn small ghost"
                          disabled={!canManage || busy}
                          onClick={() =>
                            void act(
                              () => peopleApi.disableUser(user.id, actor),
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
            <input
              id="new-username"
              value={username}
              onChange={(event) => setUsername(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="new-role">Role</label>
            <ChoiceSelect
              id="new-role"
              value={newRole}
              disabled={noUsers}
              onChange={setRole}
              choices={noUsers ? ["CEO"] : newRoles}
            />
          </div>
          <div className="field">
            <label htmlFor="new-password">Temporary password (8+ characters)</label>
            <input
              id="new-password"
              type="password"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
          </div>
        </div>
        {newRole === "Project Manager" && actingUser && !actingUser.is_ceo && (
          <p className="hint">
            Only the CEO can create a Project Manager — acting as {actingUser.username}, the core
            will refuse this. Switch "Acting as" to the CEO.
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
      <ActionLines action={action} status="status-line" failed="status-line" />
    </div>
  );
}
