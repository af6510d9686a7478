// The workspace: backups and restores, the support bundle and the update check.
import type * as R from "./replies";
import { get, postAs, type Actor } from "./client";

export const backups = () => get<R.BackupsReply>("/settings/backups");
export const createBackup = (body: { app_version: string }, actor: Actor) =>
  postAs<R.BackupReply>(actor, "/settings/backups", body);
export const pendingRestore = () => get<R.PendingRestoreReply>("/settings/restore");
export const stageRestore = (body: { file_name: string }, actor: Actor) =>
  postAs<R.RestoreStaged>(actor, "/settings/restore", body);
export const importRestore = (body: { path: string }, actor: Actor) =>
  postAs<R.RestoreStaged>(actor, "/settings/restore/import", body);
export const cancelRestore = (actor: Actor) =>
  postAs<R.RestoreStaged>(actor, "/settings/restore/cancel");
export const createSupportBundle = (body: { app_version: string }, actor: Actor) =>
  postAs<R.BundleReply>(actor, "/settings/support-bundle", body);
export const updateState = (appVersion: string) =>
  get<R.UpdateState>(`/updates?app_version=${encodeURIComponent(appVersion)}`);
export const checkUpdates = (body: { app_version: string; force: boolean }, actor: Actor) =>
  postAs<R.UpdateState>(actor, "/updates/check", body);
