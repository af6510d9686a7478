// The size guide's rules that need no page: the sizes typed, the cells of a
// measurement row as loaded and as saved, a new chart's body and who may edit.
import type { SizeChartBody } from "../../api/seasons";
import type { Permissions } from "../../shell/acting";
import { readDecimal } from "../../shell/format";
import { countField, PIECE_BOUND } from "../../api/money";
import { readMeasurement, unreadField } from "../../shell/measurementText";
import { sameValue } from "../../shell/copyRebase";
import type { Cell, PomRow, SizeChart, UserRecord } from "../../api/replies";

export interface Draft {
  name: string;
  unit: string;
  sizes: string;
  poms: PomRow[];
  ratios: Record<string, string>;
}

export function splitSizes(text: string): string[] {
  return text
    .split(",")
    .map((size) => size.trim())
    .filter((size) => size !== "");
}

export function cellText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

// A size's value from `values`, else from the older `vals` at the size's place.
function storedValue(row: PomRow, sizes: string[], size: string): unknown {
  if (row.values && size in row.values) return row.values[size];
  const index = sizes.indexOf(size);
  return Array.isArray(row.vals) && index >= 0 ? row.vals[index] : undefined;
}

export function rowValue(row: PomRow, sizes: string[], size: string): string {
  return cellText(storedValue(row, sizes, size));
}

// The rows as sent: blank rows dropped, values rebuilt per size, `vals` gone.
export type { PomRow };
export function rowsForSave(rows: PomRow[], originalSizes: string[], sizes: string[]): PomRow[] {
  return rows
    .filter((row) => cellText(row.name).trim() !== "" || cellText(row.code).trim() !== "")
    .map((row) => {
      const { vals: _old, ...rest } = row;
      void _old;
      const values: Record<string, Cell> = {};
      for (const size of sizes) {
        // A number as loaded stays one, even where its text ("1e-7") is no plain decimal.
        const stored = storedValue(row, originalSizes, size);
        const text = cellText(stored);
        if (text.trim() === "") continue;
        values[size] =
          typeof stored === "number" && Number.isFinite(stored)
            ? stored
            : (readDecimal(text) ?? text);
      }
      return { ...rest, values };
    });
}

// The cells a save would send as a text that is no measurement at all (a
// fraction such as "27 1/2" is one): "{row}, size {size}: “{text}”", or
// "{row}, grade: …", the row named by its name, else its code, else its place.
export function cellsWithoutNumber(
  rows: PomRow[],
  originalSizes: string[],
  sizes: string[],
): string[] {
  const out: string[] = [];
  const refused = (typed: unknown) => {
    const text = cellText(typed);
    return typeof typed !== "number" && text.trim() !== "" && readMeasurement(text) === null;
  };
  rows.forEach((row, index) => {
    if (cellText(row.name).trim() === "" && cellText(row.code).trim() === "") return;
    const label = cellText(row.name).trim() || cellText(row.code).trim() || `row ${index + 1}`;
    if (refused(row.grade)) out.push(unreadField(label, "grade", cellText(row.grade)));
    for (const size of sizes) {
      const stored = storedValue(row, originalSizes, size);
      if (refused(stored)) out.push(unreadField(label, `size ${size}`, cellText(stored)));
    }
  });
  return out;
}

// The row with one cell typed: every value it holds stays (those of sizes no
// longer listed too), older `vals` move into `values` by the chart's sizes.
export function withCell(row: PomRow, chartSizes: string[], size: string, text: string): PomRow {
  const values: Record<string, Cell> = { ...(row.values ?? {}) };
  chartSizes.forEach((known) => {
    if (known in values) return;
    const value = rowValue(row, chartSizes, known);
    if (value !== "") values[known] = value;
  });
  values[size] = text;
  const { vals: _vals, ...rest } = row;
  void _vals;
  return { ...rest, values };
}

// The ratios as sent: a blank size is left out; a ratio that is no whole
// count of pieces (one the browser could not read included) throws the
// refusal naming its size, never left out.
export function ratiosForSave(
  ratios: Record<string, string>,
  sizes: string[],
): Record<string, number> {
  const out: Record<string, number> = {};
  for (const size of sizes) {
    const ratio = countField(ratios[size] ?? "", `Ratio ${size}`, PIECE_BOUND);
    if (ratio !== null) out[size] = ratio;
  }
  return out;
}

export interface NewChartForm {
  name: string;
  unit: string;
  sizes: string;
  guide: string;
}

// The body of a new chart, or null when the form sends nothing: while a request
// is in flight (Enter submits the form even then), with a blank name or with no sizes.
export function newChartBody(form: NewChartForm, busy: boolean): SizeChartBody | null {
  const sizes = splitSizes(form.sizes);
  if (busy || form.name.trim() === "" || sizes.length === 0) return null;
  const body: SizeChartBody = {
    name: form.name.trim(),
    unit: form.unit,
    sizes,
    poms: [],
    ratios: {},
  };
  if (form.guide.trim() !== "") body.guide_name = form.guide.trim();
  return body;
}

export type ChartAccess = "edit" | "view" | "asking";

// Without an acting user's record the screen runs in workspace mode and edits;
// with one, the core's answer decides, and nothing is editable until it comes.
export function chartAccess(
  actingUser: UserRecord | null,
  answer: Permissions<"edit">,
): ChartAccess {
  if (!actingUser) return "edit";
  if (!answer.settled) return "asking";
  return answer.allowed.edit ? "edit" : "view";
}

export const editProbe = { edit: ["size_charts", "edit"] } as const;

export function draftOf(chart: SizeChart): Draft {
  return {
    name: chart.name,
    unit: chart.unit,
    sizes: chart.sizes.join(", "),
    poms: chart.poms.map((row) => ({ ...row, values: row.values ? { ...row.values } : undefined })),
    ratios: Object.fromEntries(
      Object.entries(chart.ratios ?? {}).map(([size, ratio]) => [size, String(ratio)]),
    ),
  };
}

// Whether the draft holds what the chart does not: edits that leaving drops.
export function draftEdited(chart: SizeChart | null, draft: Draft | null): boolean {
  return chart !== null && draft !== null && !sameValue(draft, draftOf(chart));
}

// The guide a chart carries, as the guide filter keys it: its id where one is
// set, else its name (the screen itself stores names only), else the house's
// own charts. Never "", which is "All guides".
export function guideKey(chart: SizeChart): string {
  const id = chart.guide_id?.trim() ?? "";
  if (id !== "") return `id:${id}`;
  const name = chart.guide_name?.trim() ?? "";
  return name !== "" ? `name:${name}` : "house";
}

// The guide filter's options: each guide the charts carry once, in the order
// first met, named by its name, else its id, else "House charts".
export function guideChoices(charts: SizeChart[]): [string, string][] {
  const seen = new Map<string, string>();
  for (const chart of charts) {
    const key = guideKey(chart);
    if (seen.has(key)) continue;
    seen.set(key, chart.guide_name?.trim() || chart.guide_id?.trim() || "House charts");
  }
  return [...seen.entries()];
}

// The charts of the chosen guide ("" for all of them).
export function chartsOfGuide(charts: SizeChart[], guide: string): SizeChart[] {
  return guide === "" ? charts : charts.filter((chart) => guideKey(chart) === guide);
}
