// Settings: the CEO's workspace switches — sign-in, backup and restore, app
// updates and the support bundle. The core does the work; this screen asks.
import * as peopleApi from "../api/people";
import * as workspaceApi from "../api/workspace";
import { useEffect, useEffectEvent, useState } from "react";
import { useAsk } from "../shell/ConfirmDialog";
import { afterYes, signInOnQuestion } from "../shell/confirmations";
import { formatBytes } from "../shell/format";
import { openExternalLink } from "../shell/files";
import { attempt, useAction, useHolds, useRead } from "../shell/request";
import { SaveCopyButtons } from "../shell/SaveCopyButtons";
import { ActionLines } from "../shell/screenAction";
import { APP_VERSION } from "../shell/version";
import type { BackupItem, RestoreMarker, SavedFile, UpdateState, UserRecord } from "../api/replies";
import { listOf } from "../shell/seasons";
import { useSession, type SessionState } from "../shell/session";

type Action = "" | "backup" | "restore" | "updates" | "bundle";

// Who acts on this screen: the signed-in user, else the CEO account; the CEO
// flag when the signed-in user is the CEO, or sign-in is off and a CEO exists.
export function actingOn(
  session: SessionState | null,
  users: UserRecord[],
): { actorId: number | null; isCeo: boolean } {
  const ceo = users.find((user) => user.is_ceo === true) ?? null;
  const signedIn = session?.user ?? null;
  const actorId = signedIn ? signedIn.id : ceo ? ceo.id : null;
  const isCeo = signedIn ? signedIn.is_ceo === true : !session?.enabled && ceo !== null;
  return { actorId, isCeo };
}

export function waitingFrom(marker: RestoreMarker): string {
  const created = marker.backup_created_at;
  if (typeof created === "string" && created !== "") return created;
  return typeof marker.source_file === "string" ? marker.source_file : "";
}

export function backupHint(item: BackupItem): string {
  const size = formatBytes(item.bytes);
  if (item.valid !== true) return `cannot be read · ${size}`;
  const created = typeof item.created_at === "string" ? item.created_at : "";
  const version = typeof item.app_version === "string" ? item.app_version : "?";
  return `${created} · app ${version} · ${size}`;
}

export function SettingsScreen() {
  const { state: session, refresh, signOut } = useSession();
  const users: UserRecord[] = listOf(useRead(() => peopleApi.users(), []).data, "users");
  const action = useAction();
  const { busy, run } = action;
  useHolds(action, [session?.enabled, session?.user?.id]);
  const [dialog, ask] = useAsk();

  const head = (
    <div className="page-head">
      <h2>Settings</h2>
      <p>Workspace switches.</p>
    </div>
  );
  if (!session) {
    return (
      <div>
        {head}
        <div className="card">Loading…</div>
      </div>
    );
  }

  const ceo = users.find((user) => user.is_ceo === true) ?? null;
  const signedIn = session.user;
  const { actorId, isCeo } = actingOn(session, users);

  const flip = (on: boolean) =>
    run(async () => {
      if (on) await peopleApi.sessionEnable(ceo?.id ?? null);
      // Only the signed-in CEO turns sign-in off; the core names them the actor.
      else await peopleApi.sessionDisable(null);
      await refresh();
    });
  // Turning sign-in on ends this session at once: asked first.
  const turnOn = () => afterYes(ask, signInOnQuestion(ceo?.username ?? ""), () => flip(true));

  return (
    <div>
      {head}
      <div className="card">
        {dialog}
        <h3>Workspace sign-in</h3>
        {session.enabled ? (
          <>
            <p>
              <b>Sign-in is on.</b>{" "}
              {signedIn
                ? `You are signed in as ${signedIn.username} (${signedIn.role}).`
                : "Nobody is signed in."}
            </p>
            <p>
              The signed-in person is the actor on every change — approvals, sends and edits carry
              their name. Turning sign-in off returns the workspace to acting by name only, and ends
              the current session.
            </p>
            <div className="row">
              {signedIn && (
                <button className="btn" disabled={busy} onClick={() => void signOutNow()}>
                  Sign out
                </button>
              )}
              {signedIn?.is_ceo === true ? (
                <button className="btn ghost" disabled={busy} onClick={() => void flip(false)}>
                  {busy ? "Turning off…" : "Turn off sign-in (CEO)"}
                </button>
              ) : (
                <span className="hint">Only the CEO can turn sign-in off.</span>
              )}
            </div>
          </>
        ) : (
          <>
            <p>
              <b>Sign-in is off</b> — anyone using this PC can act as any user by name. Work is
              recorded against whichever name is picked in the “Acting as” menus, and nothing checks
              that the person at the keyboard is who they picked.
            </p>
            <p>
              Turn sign-in on and everyone starts the app with their own username and password. The
              app then records the signed-in person as the actor on everything they do — approvals,
              sends and changes carry a name the business can stand behind.
            </p>
            {ceo ? (
              <div className="row">
                <button className="btn olive" disabled={busy} onClick={() => void turnOn()}>
                  {busy ? "Turning on…" : "Turn on sign-in"}
                </button>
                <span className="hint">
                  You will be asked to sign in as the CEO ({ceo.username}) right after turning this
                  on.
                </span>
              </div>
            ) : (
              <p className="hint">
                There is no CEO account yet — create one in Team &amp; Hiring first; only the CEO
                can turn sign-in on.
              </p>
            )}
          </>
        )}
        <ActionLines action={action} status="hint" />
      </div>
      <BackupRestorePanel actorId={actorId} isCeo={isCeo} />
    </div>
  );

  function signOutNow() {
    return run(signOut);
  }
}

export function BackupRestorePanel({ actorId, isCeo }: { actorId: number | null; isCeo: boolean }) {
  const [backups, setBackups] = useState<BackupItem[]>([]);
  const [pending, setPending] = useState<RestoreMarker | null>(null);
  const [waitsForOther, setWaitsForOther] = useState(false);
  const [lastBackup, setLastBackup] = useState<SavedFile | null>(null);
  const [confirming, setConfirming] = useState("");
  const [update, setUpdate] = useState<UpdateState | null>(null);
  const [bundle, setBundle] = useState<SavedFile | null>(null);
  const [running, setRunning] = useState<Action>("");

  const reload = async () => {
    const read = await attempt(() =>
      Promise.all([
        workspaceApi.backups(),
        workspaceApi.pendingRestore(),
        workspaceApi.updateState(APP_VERSION),
      ]),
    );
    if (!read.ok) return; // the previous values stay
    const [list, restore, state] = read.value;
    setBackups(listOf(list, "backups"));
    setPending(restore?.pending ?? null);
    setWaitsForOther(restore?.waits_for_other_program === true);
    setUpdate(state ?? null);
  };

  const readFirst = useEffectEvent(() => void reload());
  useEffect(() => readFirst(), []);

  // One action at a time; `running` names it for its button's label, also
  // while "Try again" sends it again.
  const action = useAction();
  useHolds(action, [actorId, confirming]);
  const run = (name: Action, work: () => Promise<void>) =>
    action.run(async () => {
      setRunning(name);
      try {
        await work();
      } finally {
        setRunning("");
      }
    });

  const anyRunning = running !== "";
  const backUp = () =>
    run("backup", async () => {
      const reply = await workspaceApi.createBackup({ app_version: APP_VERSION }, actorId);
      setLastBackup(reply?.backup ?? null);
      await reload();
    });
  const importBackup = () =>
    run("restore", async () => {
      const dialog = await import("../bridge/dialog");
      const chosen = await dialog.open({
        multiple: false,
        directory: false,
        title: "Choose a Orvanta backup file",
        filters: [{ name: "Orvanta backup", extensions: ["zip"] }],
      });
      if (typeof chosen !== "string" || chosen === "") return;
      await workspaceApi.importRestore({ path: chosen }, actorId);
      await reload();
    });
  const stage = (fileName: string) =>
    run("restore", async () => {
      await workspaceApi.stageRestore({ file_name: fileName }, actorId);
      setConfirming("");
      await reload();
    });
  const cancelRestore = () =>
    run("restore", async () => {
      await workspaceApi.cancelRestore(actorId);
      await reload();
    });
  const checkNow = () =>
    run("updates", async () => {
      setUpdate(
        await workspaceApi.checkUpdates({ app_version: APP_VERSION, force: true }, actorId),
      );
    });
  const makeBundle = () =>
    run("bundle", async () => {
      const reply = await workspaceApi.createSupportBundle({ app_version: APP_VERSION }, actorId);
      setBundle(reply?.bundle ?? null);
    });

  return (
    <>
      <div className="card" data-card="backup">
        <h3>Backup &amp; restore</h3>
        <p>
          A backup is one file holding your whole workspace — styles, tech packs, orders, stock,
          vendors and the files you have exported. Keep a copy somewhere safe (a USB drive or your
          cloud folder) and a broken or replaced PC stops being a disaster.
        </p>
        <p>
          The AI model packs are not part of a backup: they are large, and they are downloaded again
          on a new PC.
        </p>
        {pending ? (
          <div className="row">
            <p>
              <b>A restore is waiting.</b> The backup from {waitingFrom(pending)} will replace this
              workspace the next time the app starts — quit and reopen Orvanta to finish it. Before
              anything is replaced, the app keeps a safety copy of the workspace as it is now, in
              the same backups folder.
            </p>
            {waitsForOther && (
              <p className="hint">
                Another Orvanta window or program has this workspace open: the restore waits until
                it closes.
              </p>
            )}
            <button
              className="btn ghost"
              disabled={anyRunning}
              onClick={() => void cancelRestore()}
            >
              {running === "restore" ? "Cancelling…" : "Cancel the restore"}
            </button>
          </div>
        ) : (
          <>
            <div className="row">
              <button
                className="btn olive"
                disabled={anyRunning || !isCeo}
                onClick={() => void backUp()}
              >
                {running === "backup" ? "Backing up…" : "Back up now"}
              </button>
              <button
                className="btn ghost"
                disabled={anyRunning || !isCeo}
                onClick={() => void importBackup()}
              >
                {running === "restore" ? "Checking the file…" : "Restore from a backup file…"}
              </button>
            </div>
            <p className="hint">
              Replaced PC? Choose the backup file from your USB drive or cloud folder — it is
              checked before anything is staged, and the restore itself still happens at the next
              app start with a safety copy taken first.
            </p>
            {!isCeo && <p className="hint">Only the CEO can back up or restore the workspace.</p>}
            {lastBackup?.path && (
              <p className="hint">
                Saved: {lastBackup.path} ({formatBytes(lastBackup.bytes)}){" "}
                <SaveCopyButtons path={lastBackup.path} />
              </p>
            )}
            {backups.length > 0 && (
              <>
                {backups.map((item) => (
                  <div className="row backup-row" key={item.file_name} data-backup={item.file_name}>
                    <div>
                      <div>{item.file_name}</div>
                      <div className="hint">{backupHint(item)}</div>
                    </div>
                    {confirming === item.file_name ? (
                      <span>
                        <button
                          className="btn olive small"
                          disabled={anyRunning}
                          onClick={() => void stage(item.file_name)}
                        >
                          {running === "restore" ? "Staging…" : "Yes — restore this backup"}
                        </button>
                        <button className="btn ghost small" onClick={() => setConfirming("")}>
                          Keep current workspace
                        </button>
                      </span>
                    ) : (
                      <button
                        className="btn ghost small"
                        disabled={anyRunning || !isCeo}
                        onClick={() => setConfirming(item.file_name)}
                      >
                        Restore…
                      </button>
                    )}
                  </div>
                ))}
                <p className="hint">
                  Restoring never happens silently: you confirm here, and the replacement itself
                  happens when the app next starts, with a safety copy taken first.
                </p>
              </>
            )}
          </>
        )}
      </div>

      <div className="card" data-card="updates">
        <h3>App updates</h3>
        <p>
          This PC runs Orvanta <b>{APP_VERSION}</b>. The app checks for a newer version a few times
          a day when the internet is available — AI runs 100% locally; operations connect when
          internet is available. Checking never downloads or installs anything by itself: if a new
          version is ready, you download the installer here and run it when it suits you.
        </p>
        <UpdateLine update={update} />
        <button className="btn" disabled={anyRunning} onClick={() => void checkNow()}>
          {running === "updates" ? "Checking…" : "Check now"}
        </button>
      </div>

      <div className="card" data-card="support">
        <h3>Support bundle</h3>
        <p>
          If something goes wrong, support may ask for this file. It holds diagnostics only: the app
          and system versions, which modules are on, and the recent outcomes of jobs and vendor
          sends. It never contains your styles, orders, customers, vendors, messages or passwords —
          it is safe to email.
        </p>
        <button className="btn" disabled={anyRunning || !isCeo} onClick={() => void makeBundle()}>
          {running === "bundle" ? "Preparing…" : "Create support bundle"}
        </button>
        {!isCeo && <p className="hint">Only the CEO can create a support bundle.</p>}
        {bundle?.path && (
          <p className="hint">
            Saved: {bundle.path} ({formatBytes(bundle.bytes)}) — attach this file to your message to
            support. <SaveCopyButtons path={bundle.path} />
          </p>
        )}
      </div>

      <ActionLines action={action} error="card error" status="hint" />
    </>
  );
}

function UpdateLine({ update }: { update: UpdateState | null }) {
  if (update?.status === "update_available") {
    return (
      <p>
        <b>Version {update.available} is available.</b>{" "}
        {update.download_url ? (
          <button
            className="btn small"
            onClick={() => void openExternalLink(update.download_url as string).catch(() => {})}
          >
            Download the {update.available} installer
          </button>
        ) : (
          "Ask Brenholt support for the installer link."
        )}
      </p>
    );
  }
  if (update?.status === "up_to_date") {
    return (
      <p>
        No newer version was found in the last check
        {update.last_checked_at ? ` (checked ${update.last_checked_at})` : ""}.
      </p>
    );
  }
  return (
    <p>
      No completed check yet — the app may be offline, or it has not checked since it started. A
      failed check is never reported as “up to date”.
    </p>
  );
}
