import { describe, expect, it } from "vitest";
import type { PackView } from "../../api/replies";
import { freshCopy, holdsEdits, settleCopy } from "../../shell/copyRebase";
import { carriedOnto, copiesKey, ledRows, rowsLead, syncKeyOf } from "./carriedCopies";

// Version 11 (v3) holds colourways 5, 6, BOM lines 20, 21 and operation 30;
// the draft opened after it, 12 (v4), holds their copies 7, 8, 22, 23 and 31.
const draft = (id: number, no: number, first: number[]): PackView => ({
  id: 1,
  version: { id, version_no: no },
  colourways: [{ id: first[0] }, { id: first[1] }],
  bom: [{ id: first[2] }, { id: first[3] }],
  construction: [{ id: first[4] }],
});
const v3 = draft(11, 3, [5, 6, 20, 21, 30]);
const v4 = draft(12, 4, [7, 8, 22, 23, 31]);
const v5 = draft(13, 5, [9, 10, 24, 25, 32]);

describe("the editors' copies across a row's download", () => {
  it("go on over the draft opened after one a download sealed, and only then", () => {
    const sealed = new Set([11]);
    const carried = carriedOnto({ doc: v3 }, v4, sealed);
    expect(carried?.key).toBe("1:11");
    expect(syncKeyOf({ doc: v4, carried })).toBe("1:11");
    // A freeze or an approval: the editors start afresh on the new draft.
    expect(carriedOnto({ doc: v3 }, v4, new Set())).toBeUndefined();
    // A draft that is not the next one after the sealed draft carries nothing.
    expect(carriedOnto({ doc: v3 }, v5, sealed)).toBeUndefined();
    // The same draft read again keeps what it carries; v4 sealed in turn hands it on.
    expect(carriedOnto({ doc: v4, carried }, v4, sealed)).toBe(carried);
    const again = carriedOnto({ doc: v4, carried }, v5, new Set([11, 12]));
    expect(again?.key).toBe("1:11");
    expect(again?.ids.colourways).toEqual({ 5: 9, 6: 10, 7: 9, 8: 10 });
  });

  it("lead each row a copy points at onto the open draft's row, in the form it has", () => {
    const carried = carriedOnto({ doc: v3 }, v4, new Set([11]));
    expect(
      ledRows(
        "bom",
        [{ colourway_id: 5 }, { colourway_id: 8 }, { colourway_id: null }, { colourway_id: "6" }],
        carried,
      ),
    ).toEqual([
      { colourway_id: 7 },
      { colourway_id: 8 },
      { colourway_id: null },
      { colourway_id: "8" },
    ]);
    expect(ledRows("construction", [{ thread_bom_line_id: 21 }], carried)).toEqual([
      { thread_bom_line_id: 23 },
    ]);
    expect(
      ledRows(
        "callouts",
        [
          { construction_op_id: 30, bom_line_ids: [20, 23] },
          { construction_op_id: "30", bom_line_ids: [] },
          { construction_op_id: "", bom_line_ids: [21] },
        ],
        carried,
      ),
    ).toEqual([
      { construction_op_id: 31, bom_line_ids: [22, 23] },
      { construction_op_id: "31", bom_line_ids: [] },
      { construction_op_id: "", bom_line_ids: [23] },
    ]);
    const poms = [{ code: "A" }];
    expect(ledRows("poms", poms, carried)).toBe(poms);
    const bom = [{ colourway_id: 5 }];
    expect(ledRows("bom", bom, undefined)).toBe(bom);
  });

  it("lead an editor's copy once, when the fresh draft comes, and its untouched rows read as stored", () => {
    const sealed = new Set([11]);
    const carried = carriedOnto({ doc: v3 }, v4, sealed);
    type Row = { id?: number; construction_op_id: string; bom_line_ids: number[] };
    const callouts = (doc: PackView, op: number, lines: number[]): Row[] => [
      { id: doc.version?.id, construction_op_id: String(op), bom_line_ids: lines },
    ];
    // Typed on v3: operation 30 and BOM line 21 ticked beside 20.
    let state = freshCopy("1:11", callouts(v3, 30, [20]), copiesKey(v3));
    state = { ...state, copy: callouts(v3, 30, [20, 21]) };
    const lead = rowsLead<Row>("callouts", v4, carried);
    const stored = callouts(v3, 31, [22]).map((row) => ({ ...row, id: 12 }));
    state = settleCopy(state, "1:11", stored, lead);
    expect(state.copy).toEqual([{ id: 11, construction_op_id: "31", bom_line_ids: [22, 23] }]);
    expect(state.draft).toBe("1:12");
    // Read again on the same draft, the copy is not led a second time.
    const again = settleCopy(state, "1:11", stored, { ...lead, onto: () => [] });
    expect(again.copy).toEqual(state.copy);
    // A copy without edits takes the fresh draft's rows as they are.
    const untouched = settleCopy(
      freshCopy("1:11", callouts(v3, 30, [20]), copiesKey(v3)),
      "1:11",
      stored,
      lead,
    );
    expect(untouched.copy).toBe(stored);
    expect(holdsEdits(untouched, stored)).toBe(false);
  });

  it("lead no row by place when the copied lists do not line up", () => {
    const grown = { ...v4, colourways: [{ id: 7 }, { id: 8 }, { id: 40 }] };
    const carried = carriedOnto({ doc: v3 }, grown, new Set([11]));
    expect(carried?.ids.colourways).toEqual({});
    expect(carried?.ids.bom).toEqual({ 20: 22, 21: 23 });
  });
});
