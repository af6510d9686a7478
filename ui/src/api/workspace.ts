// The workspace: backups and restores, the support bundle and the update check.
import type * as R from "../shell/replies";
import { get, post, type Acting } from "./client";

export const backups = () => get<R.BackupsReply>("/settings/backups");
export const createBackup = (body: Acting<{ app_version: string }>) =>
  post<R.BackupReply>("/settings/backups", body);
export const pendingRestore = () => get<R.PendingRestoreReply>("/settings/restore");
export const stageRestore = (body: Acting<{ file_name: string }>) =>
  post<R.RestoreStaged>("/settings/restore", body);
export const importRestore = (body: Acting<{ path: string }>) =>
  post<R.RestoreStaged>("/settings/restore/import", body);
export const cancelRestore = (body: Acting) =>
  post<R.RestoreStaged>("/settings/restore/cancel", body);
export const createSupportBundle = (body: Acting<{ app_version: string }>) =>
  post<R.BundleReply>("/settings/support-bundle", body);
export const updateState = (appVersion: string) =>
  get<R.UpdateState>(`/updates?app_version=${encodeURIComponent(appVersion)}`);
export const checkUpdates = (body: Acting<{ app_version: string; force: boolean }>) =>
  post<R.UpdateState>("/updates/check", body);
