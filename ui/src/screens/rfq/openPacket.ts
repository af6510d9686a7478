// The open packet of the RFQ panel: the pack's packets, the one chosen, its
// view as the core answers it, and the editable copies of its quantity grid
// and terms, all read again together.
import { useState } from "react";

import * as rfqApi from "../../api/rfq";
import { listOf } from "../../shell/seasons";
import type { PacketRow, PacketView } from "./rfqModel";

export interface GridCopy {
  colourway_id: number | null;
  colourway_name: string;
  size_label: string;
  ratio: string;
  quantity: string;
}

const cell = (value: number | null | undefined) => (typeof value === "number" ? String(value) : "");

function gridOf(view: PacketView): GridCopy[] {
  return (view.quantities ?? []).map((row) => ({
    colourway_id: row.colourway_id,
    colourway_name: row.colourway_name || `Colourway ${row.colourway_id ?? ""}`,
    size_label: row.size_label,
    ratio: cell(row.ratio),
    quantity: cell(row.quantity),
  }));
}

export function useOpenPacket(packId: number) {
  const [packets, setPackets] = useState<PacketRow[]>([]);
  const [selected, setSelected] = useState<number | null>(null);
  const [view, setView] = useState<PacketView | null>(null);
  const [grid, setGrid] = useState<GridCopy[]>([]);
  const [terms, setTerms] = useState({ terms: "", notes: "", due: "" });

  const readList = async (choose?: number | null) => {
    const list = listOf(await rfqApi.rfqPackets(packId), "rfq_packets");
    setPackets(list);
    const want = choose ?? selected;
    const next = list.some((packet) => packet.id === want)
      ? want
      : (list[list.length - 1]?.id ?? null);
    setSelected(next);
    return next;
  };
  const readPacket = async (id: number | null) => {
    if (id === null) {
      setView(null);
      return;
    }
    const fresh = await rfqApi.rfqPacket(id);
    setView(fresh);
    setGrid(gridOf(fresh));
    setTerms({
      terms: fresh.terms ?? "",
      notes: fresh.notes ?? "",
      due: fresh.response_due_date ?? "",
    });
  };
  // The list read again, the choice kept while listed (else the newest), then its view.
  const reload = async (choose?: number | null) => readPacket(await readList(choose));

  return {
    packets,
    selected,
    setSelected,
    view,
    grid,
    setGrid,
    terms,
    setTerms,
    readPacket,
    reload,
  };
}
