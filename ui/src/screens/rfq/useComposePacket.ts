// The compose form of the RFQ packets panel: its fields, the frozen version it
// defaults to, and composing a packet from it.
import { useState } from "react";
import * as rfqApi from "../../api/rfq";
import type { CostSheet, PackVersion } from "../../api/replies";
import {
  blankCompose,
  bodyOf,
  composeBody,
  composeCurrency,
  lastFrozenId,
  type ComposeForm,
} from "./rfqModel";
import type { PacketRun } from "./packetRun";

export function useComposePacket(
  packId: number,
  versions: PackVersion[],
  approvedSheets: CostSheet[],
  actor: number | null,
  run: PacketRun,
) {
  const [compose, setCompose] = useState<ComposeForm>(blankCompose);
  const [composing, setComposing] = useState(false);
  const versionId = compose.version || lastFrozenId(versions);
  // The currency shown is the one sent, also while none is typed.
  const currency = composeCurrency(compose, approvedSheets);
  const sent: ComposeForm = { ...compose, version: versionId, currency };
  let composed: number | null = null;

  const composePacket = async () => {
    setComposing(true);
    await run(
      async () => {
        const made = await rfqApi.createRfqPacket(packId, bodyOf(composeBody(sent)), actor);
        composed = made.id;
        return "Packet composed — quantities were generated and totalled by the core.";
      },
      () => composed,
    );
    setComposing(false);
  };
  const set = (key: keyof ComposeForm, typed: string) =>
    setCompose((now) => ({ ...now, [key]: typed }));
  const composeField = (key: keyof ComposeForm) => ({
    value: sent[key] ?? "",
    onChange: (event: { target: { value: string } }) => set(key, event.target.value),
  });
  // A number box's props (see NumberBox).
  const composeBox = (key: keyof ComposeForm) => ({
    value: sent[key] ?? "",
    onText: (typed: string) => set(key, typed),
  });
  return { versionId, composing, composePacket, composeField, composeBox, sent };
}

export type ComposePacket = ReturnType<typeof useComposePacket>;
