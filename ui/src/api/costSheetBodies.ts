// The cost sheet editor's copies of a sheet as typed text, and the body
// "Save sheet" sends from them. The reply-type check sends the same body.
import type { SheetBody } from "./costing";
import type { CostLine, CostSheet } from "./replies";
import {
  readAmount,
  readScaled,
  unscaledText,
  amountText,
  readNumber,
  notANumber,
  notACount,
  readCount,
  type Reading,
} from "./money";

function numberText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

function nonZero(value: number | null | undefined): number | null {
  return value === 0 || value === undefined ? null : value;
}

export interface LineCopy {
  line_type: string;
  description: string;
  bom_line_id: number | null;
  bom_line_code: string | null;
  consumption: string;
  unit: string;
  wastage_pct: string;
  unit_cost: string;
  amount: string;
  supplier_name: string;
  sort_order: number;
}

export interface SheetCopy {
  currency: string;
  quantity_basis: string;
  overhead_base_volume: string;
  user_volume: string;
  overhead_per_pc: string;
  overhead_base: string;
  price_factor: string;
  sell_through: string;
  lines: LineCopy[];
}

function lineCopy(line: CostLine): LineCopy {
  return {
    line_type: line.line_type,
    description: line.description ?? "",
    bom_line_id: line.bom_line_id ?? null,
    bom_line_code: line.bom_line_code ?? null,
    consumption: numberText(line.consumption),
    unit: line.unit ?? "",
    wastage_pct: numberText(line.wastage_pct) || "0",
    unit_cost: amountText(line.unit_cost_minor),
    amount: amountText(line.amount_minor),
    supplier_name: line.supplier_name ?? "",
    sort_order: line.sort_order,
  };
}

// The editor's copies of a sheet as stored.
export function sheetCopy(sheet: CostSheet): SheetCopy {
  return {
    currency: sheet.currency || "BDT",
    quantity_basis: numberText(sheet.quantity_basis),
    overhead_base_volume: numberText(sheet.overhead_base_volume),
    user_volume: numberText(sheet.user_volume),
    overhead_per_pc: amountText(sheet.overhead_per_pc_minor),
    overhead_base: amountText(sheet.overhead_base_per_pc_minor),
    price_factor: unscaledText(nonZero(sheet.price_factor_bps), 4),
    sell_through: amountText(nonZero(sheet.sell_through_bps)),
    lines: (sheet.lines ?? []).map(lineCopy),
  };
}

// A line added by hand, placed after `count` lines.
export function manualLine(count: number): LineCopy {
  return {
    line_type: "CM",
    description: "",
    bom_line_id: null,
    bom_line_code: null,
    consumption: "",
    unit: "",
    wastage_pct: "0",
    unit_cost: "",
    amount: "",
    supplier_name: "",
    sort_order: count,
  };
}

export type SaveBody = { body: SheetBody } | { problem: string };

class NotANumber extends Error {}

// The body of "Save sheet", or the first entry that is no number.
export function saveBody(copy: SheetCopy): SaveBody {
  const take = (reading: Reading, label: string, typed: string): number | null => {
    if (!reading.ok) throw new NotANumber(notANumber(label, typed));
    return reading.value;
  };
  // A quantity or volume: a count, so one below zero is refused too.
  const count = (typed: string, label: string) => {
    const reading = readCount(typed);
    if (!reading.ok) throw new NotANumber(notACount(label, typed));
    return reading.value;
  };
  try {
    const body: SheetBody = {
      quantity_basis: count(copy.quantity_basis, "Planned quantity (pcs)"),
      overhead_base_volume: count(copy.overhead_base_volume, "Base annual volume"),
      user_volume: count(copy.user_volume, "Your annual volume"),
      // The direct overhead is never empty: left blank it is none, sent (and then shown) as 0.
      overhead_per_pc_minor:
        take(readAmount(copy.overhead_per_pc), "Overhead / pc (direct)", copy.overhead_per_pc) ?? 0,
      overhead_base_per_pc_minor: take(
        readAmount(copy.overhead_base),
        "Overhead base / pc",
        copy.overhead_base,
      ),
      price_factor_bps: take(
        readScaled(copy.price_factor, 4),
        "Price factor (×)",
        copy.price_factor,
      ),
      sell_through_bps: take(
        readScaled(copy.sell_through, 2),
        "Planned sell-through %",
        copy.sell_through,
      ),
      lines: copy.lines.map((line, i) => {
        const on = (label: string) => `${label} on line ${i + 1}`;
        return {
          line_type: line.line_type,
          description: line.description,
          bom_line_id: line.bom_line_id,
          bom_line_code: line.bom_line_code,
          consumption: take(readNumber(line.consumption), on("Consumption"), line.consumption),
          unit: line.unit === "" ? null : line.unit,
          wastage_pct: take(readNumber(line.wastage_pct), on("Wastage %"), line.wastage_pct) ?? 0,
          unit_cost_minor: take(readAmount(line.unit_cost), on("Unit cost"), line.unit_cost),
          amount_minor: take(readAmount(line.amount), on("Amount / pc"), line.amount),
          supplier_name: line.supplier_name === "" ? null : line.supplier_name,
          sort_order: i,
        };
      }),
    };
    if (copy.currency.trim() !== "") body.currency = copy.currency;
    return { body };
  } catch (failure) {
    if (failure instanceof NotANumber) return { problem: failure.message };
    throw failure;
  }
}
