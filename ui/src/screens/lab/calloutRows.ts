// The callouts section's editable rows: read from the pack's callouts, with
// each position kept as typed beside the number it reads as.
import type { Callout } from "../../api/replies";
import type { PlacedRow } from "./Flats";
import {
  calloutView,
  integerOrNull,
  numberField,
  numberOrNull,
  percentText,
  readPosition,
  text,
} from "./labModel";

export interface CalloutEntry extends PlacedRow {
  view: string;
  feature: string;
  callout_code: string;
  construction_op_id: string;
  bom_line_ids: number[];
  asset_id: number | null;
  note: string;
  xText: string;
  yText: string;
}

export function rowsOf(callouts: Callout[]): CalloutEntry[] {
  return callouts.map((callout, i) => {
    const x = readPosition(callout.x);
    const y = readPosition(callout.y);
    return {
      key: String(callout.id ?? `s${i}`),
      callout_code: text(callout.callout_code),
      view: calloutView(callout),
      feature: text(callout.feature),
      construction_op_id: text(callout.construction_op_id),
      bom_line_ids: [...(callout.bom_line_ids ?? [])],
      asset_id: integerOrNull(callout.asset_id),
      note: text(callout.note),
      x,
      y,
      xText: percentText(x),
      yText: percentText(y),
    };
  });
}

// A position as a save sends it. A typed text that is no number (one the
// browser could not read included) throws the refusal naming the callout,
// never sent as unplaced.
export function savedPosition(row: CalloutEntry, axis: "x" | "y"): number | null {
  numberField(row[`${axis}Text`], `Position ${axis} (%) of callout ${row.callout_code}`);
  return numberOrNull(row[axis]);
}

export function typedPosition(value: string): number | null {
  const n = numberOrNull(value);
  return n === null ? null : Math.min(1, Math.max(0, n / 100));
}
