// A tech pack's PDF exports: made from a frozen version (or the sealed draft
// for a row's download) and listed.
import type * as R from "../shell/replies";
import { get, post, seg, type Acting, type Id } from "./client";

export type PackExportBody = Acting<{ commercial: boolean; version_id?: number }>;
export const exportTechPackPdf = (id: Id, body: PackExportBody) =>
  post<R.PackExportReply>(`/tech-packs/${seg(id)}/exports/pdf`, body);
export const downloadTechPack = (id: Id, body: PackExportBody) =>
  post<R.PackExportReply>(`/tech-packs/${seg(id)}/download`, body);
export const techPackExports = (id: Id) =>
  get<R.PackExportsReply>(`/tech-packs/${seg(id)}/exports`);
