// The two full-page steps of workspace sign-in: the sign-in form and the
// forced change of a temporary password.
import * as peopleApi from "../api/people";
import { useState, type FormEvent } from "react";
import { useAction } from "../shell/request";
import type { UserRecord } from "../api/replies";

export function SignInScreen({ onSignedIn }: { onSignedIn: () => Promise<void> | void }) {
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const { busy: running, error, run } = useAction();
  const ready = username.trim() !== "" && password !== "" && !running;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    await run(async () => {
      await peopleApi.sessionLogin({ username: username.trim(), password });
      await onSignedIn();
    });
  };

  return (
    <div className="flow-wrap">
      <form className="flow-card" onSubmit={submit}>
        <div className="flow-brand">Loomaris</div>
        <p className="flow-tag">
          Sign in to this workspace. Sign-in is on, so the app records who does what under their own
          name.
        </p>
        <div className="field">
          <label htmlFor="signin-username">Username</label>
          <input
            id="signin-username"
            autoFocus
            autoComplete="username"
            value={username}
            onChange={(event) => setUsername(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="signin-password">Password</label>
          <input
            id="signin-password"
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
        </div>
        {error && <div className="error">{error}</div>}
        <button className="btn olive" type="submit" disabled={!ready}>
          {running ? "Signing in…" : "Sign in"}
        </button>
        <p className="hint">
          No account yet? Accounts are created in Team &amp; Hiring by the CEO or Project Manager —
          ask them to add you.
        </p>
      </form>
    </div>
  );
}

export function PasswordChangeScreen({
  user,
  onChanged,
}: {
  user: UserRecord;
  onChanged: () => Promise<void> | void;
}) {
  const [first, setFirst] = useState("");
  const [second, setSecond] = useState("");
  const { busy: running, error, setError, run } = useAction();
  const ready = first.length >= 8 && second !== "" && !running;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    if (first !== second) {
      setError("The two passwords do not match.");
      return;
    }
    await run(async () => {
      await peopleApi.sessionChangePassword({ new_password: first });
      await onChanged();
    });
  };

  return (
    <div className="flow-wrap">
      <form className="flow-card" onSubmit={submit}>
        <div className="flow-brand">Loomaris</div>
        <p className="flow-tag">
          Welcome, {user.username}. Your account uses a temporary password — set your own before you
          start. Only you will know it.
        </p>
        <div className="field">
          <label htmlFor="new-password">New password</label>
          <input
            id="new-password"
            type="password"
            autoFocus
            autoComplete="new-password"
            value={first}
            onChange={(event) => setFirst(event.target.value)}
          />
          <div className="hint">At least 8 characters.</div>
        </div>
        <div className="field">
          <label htmlFor="new-password-again">Type it again</label>
          <input
            id="new-password-again"
            type="password"
            autoComplete="new-password"
            value={second}
            onChange={(event) => setSecond(event.target.value)}
          />
        </div>
        {error && <div className="error">{error}</div>}
        <button className="btn olive" type="submit" disabled={!ready}>
          {running ? "Saving…" : "Set password and continue"}
        </button>
      </form>
    </div>
  );
}
