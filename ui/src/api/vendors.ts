// Vendors: local records and the service's directory, QC events and their history.
import type * as R from "./replies";
import { get, post, seg, type Id } from "./client";

export const vendors = () => get<R.VendorsReply>("/vendors");
export const syncVendors = () => post<R.VendorSyncReply>("/vendors/sync");
export const createVendor = (body: { name: string; kind: string }) =>
  post<R.Vendor>("/vendors", body);
export interface QcBody {
  result: string;
  aql_level?: string;
  note?: string;
}
export const recordVendorQc = (id: Id, body: QcBody) =>
  post<R.VendorQcRecorded>(`/vendors/${seg(id)}/qc`, body);
export const vendorQcHistory = (id: Id) => get<R.VendorQcHistory>(`/vendors/${seg(id)}/qc`);
