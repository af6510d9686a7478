// What the Tech Pack Lab tracks of its packs' sends to vendors: the two kinds
// of send, one row per recipient a pack's packets went to, and the reads
// after a send. Kept below the screens because the Lab's rows and the RFQ
// panels both use it.
import { formatMoney } from "../api/money";

export type SendKind = "sample" | "bulk";

// Runs a send from a pack's row, then reads the rows and the open pack again
// whatever its outcome: a send that stopped part way may already have
// approved and locked the pack and composed a packet. Its answer, or its
// failure, passes on.
export async function sendThenReadAgain<T>(
  send: () => Promise<T>,
  readAgain: () => Promise<unknown>,
): Promise<T> {
  try {
    return await send();
  } finally {
    await readAgain();
  }
}

export interface TrackedRecipient {
  status?: string;
  vendor_name_snapshot?: string;
  sent_at?: string | null;
  fee_minor?: number | null;
}

export interface TrackedPacket {
  id?: number;
  packet_type?: string;
  version_label?: string | null;
  quantity_total?: number | null;
  recipients?: TrackedRecipient[];
}

export interface TrackedPack {
  id: number;
  style_name?: string | null;
}

export interface TrackedRow {
  key: string;
  style: string;
  versionLabel: string;
  vendor: string;
  sentDate: string;
  fee: string | null;
  quantity: string;
  status: string;
}

export const PATTERN_HOUSE_TYPES = ["sample", "sample_and_bulk"];
export const FACTORY_TYPES = ["bulk", "sample_and_bulk"];

// One row per recipient past draft, pack by pack in list order.
export function trackedRows(
  packs: TrackedPack[],
  packetsOf: (packId: number) => TrackedPacket[],
  types: string[],
): TrackedRow[] {
  const rows: TrackedRow[] = [];
  for (const pack of packs) {
    packetsOf(pack.id).forEach((packet, p) => {
      if (!types.includes(packet.packet_type ?? "")) return;
      (packet.recipients ?? []).forEach((recipient, r) => {
        if (recipient.status === "draft") return;
        rows.push({
          key: `${pack.id}:${packet.id ?? p}:${r}`,
          style: pack.style_name || "Untitled style",
          versionLabel: packet.version_label ?? "",
          vendor: recipient.vendor_name_snapshot ?? "",
          sentDate: (recipient.sent_at ?? "").slice(0, 10),
          fee:
            typeof recipient.fee_minor === "number"
              ? formatMoney(recipient.fee_minor, null, "when-any")
              : null,
          quantity: (packet.quantity_total ?? 0).toLocaleString("en-US"),
          status: recipient.status ?? "",
        });
      });
    });
  }
  return rows;
}
