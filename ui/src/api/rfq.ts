// Quotation packets of a pack: composed, edited, exported, sent to vendors,
// their recipients' statuses, quotes and message threads.
import type { PacketExport, PacketView, SendSummary, Thread } from "./replies";
import { get, postAs, putAs, seg, type Actor, type Id } from "./client";

// The bodies of composing a packet, its quantity grid, its terms and a quote.
export interface ComposeBody {
  version_id: number;
  packet_type: string;
  quantity_total?: number;
  cost_sheet_id?: number;
  currency?: string;
  terms?: string;
  notes?: string;
  response_due_date?: string;
}

export interface QuantitiesBody {
  quantities: {
    colourway_id: number | null;
    size_label: string;
    ratio: number;
    quantity: number;
  }[];
}

export interface TermsBody {
  terms: string;
  notes: string;
  response_due_date: string | null;
}

export interface QuoteBody {
  unit_cost_minor?: number | null;
  lead_days?: number;
  moq?: number;
  note?: string;
}

export const rfqPackets = (packId: Id) =>
  get<{ rfq_packets: PacketView[] }>(`/tech-packs/${seg(packId)}/rfq-packets`);
export const createRfqPacket = (packId: Id, body: ComposeBody, actor: Actor) =>
  postAs<PacketView>(actor, `/tech-packs/${seg(packId)}/rfq-packets`, body);
export const rfqPacket = (id: Id) => get<PacketView>(`/rfq-packets/${seg(id)}`);

export const updateRfqPacket = (id: Id, body: QuantitiesBody | TermsBody, actor: Actor) =>
  putAs<PacketView>(actor, `/rfq-packets/${seg(id)}`, body);
export const addRfqRecipients = (id: Id, body: { vendor_ids: number[] }, actor: Actor) =>
  postAs<PacketView>(actor, `/rfq-packets/${seg(id)}/recipients`, body);
export const exportRfqPdf = (id: Id, body: { commercial: boolean }, actor: Actor) =>
  postAs<{ export: PacketExport }>(actor, `/rfq-packets/${seg(id)}/exports/pdf`, body);
export const sendRfq = (id: Id, body: { recipient_ids: number[] }, actor: Actor) =>
  postAs<PacketView & { dispatch: SendSummary | null }>(
    actor,
    `/rfq-packets/${seg(id)}/send`,
    body,
  );

export const rfqThread = (id: Id, recipientId: Id) =>
  get<Thread>(`/rfq-packets/${seg(id)}/recipients/${seg(recipientId)}/thread`);
export const postRfqThread = (id: Id, recipientId: Id, body: { body: string }, actor: Actor) =>
  postAs<Thread>(actor, `/rfq-packets/${seg(id)}/recipients/${seg(recipientId)}/thread`, body);
export const setRfqRecipientStatus = (recipientId: Id, body: { status: string }, actor: Actor) =>
  postAs<PacketView>(actor, `/rfq-recipients/${seg(recipientId)}/status`, body);
export const addRfqQuote = (recipientId: Id, body: QuoteBody, actor: Actor) =>
  postAs<PacketView>(actor, `/rfq-recipients/${seg(recipientId)}/quotes`, body);
