// A tech pack's PDF exports: made from a frozen version (or the sealed draft
// for a row's download) and listed.
import type * as R from "./replies";
import { get, postAs, seg, type Actor, type Id } from "./client";

export type PackExportBody = { commercial: boolean; version_id?: number };
export const exportTechPackPdf = (id: Id, body: PackExportBody, actor: Actor) =>
  postAs<R.PackExportReply>(actor, `/tech-packs/${seg(id)}/exports/pdf`, body);
export const downloadTechPack = (id: Id, body: PackExportBody, actor: Actor) =>
  postAs<R.PackExportReply>(actor, `/tech-packs/${seg(id)}/download`, body);
export const techPackExports = (id: Id) =>
  get<R.PackExportsReply>(`/tech-packs/${seg(id)}/exports`);
