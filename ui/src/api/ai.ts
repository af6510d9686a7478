// The AI engine's model packs, generation jobs and the web studio's bridge.
import type * as R from "./replies";
import { get, post, seg, type Id } from "./client";

export const models = () => get<R.ModelStatus>("/models");
export const startModelDownload = () => post<R.ModelStatus>("/models/download");

export const createJob = (kind: string, core: string, payload: unknown) =>
  post<R.Job>("/jobs", { kind, core, payload });
export const jobs = () => get<R.JobsReply>("/jobs");
export const cancelJob = (id: Id) => post<R.CancelReply>(`/jobs/${seg(id)}/cancel`, {});

export const bridgeStatus = () => get<R.BridgeJob>("/bridge/status");
