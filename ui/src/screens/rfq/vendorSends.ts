// Sending a pack to one vendor from the Tech Pack Lab's rows and panels: the
// send sequence (approve when the pack is behind, compose, add the vendor,
// export, send) and the rows that track what was sent.
//
// A send that failed part way leaves its packet behind. Sending again picks
// that packet up where it stopped instead of composing another: the vendor
// would otherwise be asked twice, and each service dispatch is its own job.
import * as labApi from "../../api/lab";
import * as rfqApi from "../../api/rfq";
import type { ComposeBody } from "../../api/rfq";
import { formatMoney } from "../../api/money";
import type { PackVersion, Vendor } from "../../api/replies";
import { ApiError } from "../../api/transport";
import { messageOf } from "../../shell/files";
import { listOf } from "../../shell/seasons";
import type { SendKind } from "../../shell/vendorTracking";
import { dispatchStateOf, type PacketView, type Recipient, type SendSummary } from "./rfqModel";

export const LIFECYCLE_TITLES = [
  "Draft",
  "Issued for Proto",
  "PP Approved",
  "Approved for Bulk",
] as const;

// A title outside the list counts as "Draft".
export function lifecycleLevel(title: string | null | undefined): number {
  const level = LIFECYCLE_TITLES.indexOf((title ?? "") as (typeof LIFECYCLE_TITLES)[number]);
  return level < 0 ? 0 : level;
}

export interface SendRequest {
  packId: number;
  vendorId: number;
  kind: SendKind;
  // Pieces for a bulk send; none leaves the grid to one ratio set.
  quantity: number | null;
  actor: number | null;
  // Asked before a send that approves and locks the pack or places a bulk
  // order; a "no" stops the send before anything is written. Named for the
  // question only.
  vendorName?: string;
  confirm?: (question: string) => Promise<boolean>;
}

export const SEND_CANCELLED = "Not sent — nothing was changed.";

// The one sentence asked before a send that approves, locks or orders; none
// when the send does neither (a sample of a pack already issued for proto).
export function sendQuestion(
  kind: SendKind,
  approving: boolean,
  vendor: string,
  quantity: number | null,
  versionLabel: string,
): string | null {
  const version = versionLabel ? `version ${versionLabel}` : "the working version";
  const order =
    quantity === null
      ? `a bulk order of one ratio set to ${vendor}`
      : `a bulk order of ${quantity} pcs to ${vendor}`;
  if (kind === "bulk") {
    return approving
      ? `This approves and locks ${version} of the pack for bulk production and sends ${order}.`
      : `This sends ${order} for ${version} of the pack.`;
  }
  return approving
    ? `This approves and locks ${version} of the pack for its proto sample and sends it to ${vendor}.`
    : null;
}

// The routes a send takes; a test passes its own.
export interface SendOps {
  techPackVersions: typeof labApi.techPackVersions;
  approveTechPack: typeof labApi.approveTechPack;
  rfqPackets: typeof rfqApi.rfqPackets;
  createRfqPacket: typeof rfqApi.createRfqPacket;
  // Their replies are not read: the packet is read again after them.
  addRfqRecipients: (...args: Parameters<typeof rfqApi.addRfqRecipients>) => Promise<unknown>;
  rfqPacket: typeof rfqApi.rfqPacket;
  exportRfqPdf: (...args: Parameters<typeof rfqApi.exportRfqPdf>) => Promise<unknown>;
  sendRfq: typeof rfqApi.sendRfq;
}

const sendRoutes: SendOps = {
  techPackVersions: labApi.techPackVersions,
  approveTechPack: labApi.approveTechPack,
  rfqPackets: rfqApi.rfqPackets,
  createRfqPacket: rfqApi.createRfqPacket,
  addRfqRecipients: rfqApi.addRfqRecipients,
  rfqPacket: rfqApi.rfqPacket,
  exportRfqPdf: rfqApi.exportRfqPdf,
  sendRfq: rfqApi.sendRfq,
};

const SENDABLE = ["draft", "queued", "exported"];

// A recipient the send may still go to: not sent yet, or a service dispatch
// that failed (sending it again re-queues the same dispatch).
export function stillSendable(recipient: Recipient): boolean {
  if (SENDABLE.includes(recipient.status)) return true;
  return recipient.status === "failed" && dispatchStateOf(recipient.dispatch) === "failed";
}

// The newest packet an earlier send to this vendor left unsent: same version,
// same type, same total when one is asked for, not yet sent, and addressed to
// nobody else.
export function resumablePacket(
  packets: PacketView[],
  versionId: number,
  kind: SendKind,
  vendorId: number,
  quantity: number | null,
): PacketView | null {
  let found: PacketView | null = null;
  for (const packet of packets) {
    if (packet.version_id !== versionId || packet.packet_type !== kind) continue;
    if (!["draft", "ready"].includes(packet.status)) continue;
    if (quantity !== null && packet.quantity_total !== quantity) continue;
    const recipients = packet.recipients ?? [];
    if (!recipients.every((r) => r.vendor_id === vendorId && stillSendable(r))) continue;
    if (!found || packet.id > found.id) found = packet;
  }
  return found;
}

export function sendSequenceText(
  approved: boolean,
  dispatch: SendSummary | null | undefined,
): string {
  const parts: string[] = [];
  if (dispatch?.confirmed) parts.push(`${dispatch.confirmed} dispatched live`);
  if (dispatch?.still_queued)
    parts.push(`${dispatch.still_queued} queued — will send when this PC is online`);
  if (dispatch?.failed)
    parts.push(`${dispatch.failed} failed — see the pack's Send section for details`);
  return (
    (approved ? "Approved, then sent. " : "") +
    (parts.length ? parts.join(" · ") : "Send recorded.")
  );
}

// The whole send; a failure stops it and what was done stays done. The
// versions are read afresh: an approval made by a send that failed later
// must not be made again by the next try.
export async function sendPackToVendor(
  request: SendRequest,
  ops: SendOps = sendRoutes,
): Promise<string> {
  const { packId, kind, quantity, actor } = request;
  const versions = listOf(await ops.techPackVersions(packId), "versions");
  const frozen = versions.filter((version) => version.is_frozen);
  let version: PackVersion | undefined = frozen[frozen.length - 1];
  let approved = false;
  const approving =
    !version || lifecycleLevel(version.lifecycle_status) < (kind === "bulk" ? 3 : 1);
  if (request.confirm) {
    // Approving freezes the working version; an order goes out on the latest frozen one.
    const named = approving ? versions.find((v) => !v.is_frozen) : version;
    const question = sendQuestion(
      kind,
      approving,
      request.vendorName ?? "the vendor",
      kind === "bulk" ? quantity : null,
      named?.version_label ?? "",
    );
    if (question !== null && !(await request.confirm(question))) return SEND_CANCELLED;
  }
  if (approving) {
    const reply = await ops.approveTechPack(packId, { for: kind }, actor);
    if (!reply?.frozen_version)
      throw new Error("The approval did not report the version it froze.");
    version = reply.frozen_version;
    approved = true;
  }
  try {
    return await composeAndSend(request, version, approved, ops);
  } catch (failure) {
    if (!approved) throw failure;
    throw refusedAfterApproval(failure, kind, version.version_label ?? "", request.vendorName);
  }
}

// A step after the send's own approval was refused: the pack stays approved
// and locked, and the words say so beside what was not done. The failure's
// code goes with them, so a Try again is offered as for the failure itself.
function refusedAfterApproval(
  failure: unknown,
  kind: SendKind,
  versionLabel: string,
  vendor = "the vendor",
): Error {
  const version = versionLabel ? `Version ${versionLabel}` : "The working version";
  const done =
    kind === "bulk"
      ? `${version} of the pack is approved and locked for bulk production, but no order was sent to ${vendor}`
      : `${version} of the pack is approved and locked for its proto sample, but nothing was sent to ${vendor}`;
  const code = (failure as { code?: unknown } | null)?.code;
  return new ApiError(
    typeof code === "string" ? code : undefined,
    `${done}: ${messageOf(failure)}`,
  );
}

// The steps after the approval: the packet an earlier try left, or a new one,
// its vendor, its PDF and the send.
async function composeAndSend(
  request: SendRequest,
  version: PackVersion,
  approved: boolean,
  ops: SendOps,
): Promise<string> {
  const { packId, vendorId, kind, quantity, actor } = request;
  const listed = listOf(await ops.rfqPackets(packId), "rfq_packets");
  let packet = resumablePacket(
    listed,
    version.id,
    kind,
    vendorId,
    kind === "bulk" ? quantity : null,
  );
  if (!packet) {
    const body: ComposeBody = { version_id: version.id, packet_type: kind };
    if (kind === "bulk" && quantity !== null) body.quantity_total = quantity;
    packet = await ops.createRfqPacket(packId, body, actor);
  }
  if (!(packet.recipients ?? []).some((r) => r.vendor_id === vendorId)) {
    await ops.addRfqRecipients(packet.id, { vendor_ids: [vendorId] }, actor);
  }
  const view = await ops.rfqPacket(packet.id);
  if (!view.pdf_asset_id) await ops.exportRfqPdf(packet.id, { commercial: false }, actor);
  const recipientIds = (view.recipients ?? []).filter(stillSendable).map((r) => r.id);
  const sent = await ops.sendRfq(packet.id, { recipient_ids: recipientIds }, actor);
  return sendSequenceText(approved, sent?.dispatch);
}

// Vendors by kind, in list order.
export function vendorsOfKind(vendors: Vendor[], kind: "Pattern House" | "Factory"): Vendor[] {
  return vendors.filter((vendor) => vendor.kind === kind);
}

// The chosen vendor, else the first of the list.
export function chosenVendor(list: Vendor[], chosen: string | undefined): Vendor | null {
  return list.find((vendor) => String(vendor.id) === chosen) ?? list[0] ?? null;
}

// A pattern house in the approved packs panel: its place and sample fee.
export function patternHouseOption(vendor: Vendor): string {
  let label = `${vendor.name} — ${vendor.city || vendor.country || ""}`;
  if (typeof vendor.sample_cost === "number")
    label += ` · sample ৳ ${formatMoney(vendor.sample_cost, null, "when-any")}`;
  return label;
}
