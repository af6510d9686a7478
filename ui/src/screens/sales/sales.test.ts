import { describe, expect, it } from "vitest";
import type { SalesOrder } from "../../api/sales";
import type { StockMovement, StockRow } from "../../api/stock";
import { UNREAD_NUMBER } from "../../api/money";
import {
  emptyOrderDraft,
  emptyReturnDraft,
  newLine,
  newOrderBody,
  orderMoves,
  orderState,
  returnBody,
  returnsPossible,
  sizeRowsFor,
} from "./salesModel";
import { adjustmentBody, grnBody, emptyGrnDraft, ledgerRows } from "./stockModel";
import { lowEntries, sellThroughText } from "../../shell/stockText";

const stockRow = (fields: Partial<StockRow>): StockRow => ({
  id: 1,
  season_id: 1,
  style_id: 5,
  colourway: "Sand",
  size_label: "M",
  bin: null,
  qty: 10,
  opening_qty: 10,
  created_at: "",
  updated_at: "",
  style_code: "EP-01",
  style_name: "Eid Panjabi",
  season_name: "Eid 2027",
  depleted: false,
  ...fields,
});

describe("a unit price typed in taka", () => {
  const sent = (unit_price: string) =>
    newOrderBody({ ...emptyOrderDraft, customer_name: "Rina" }, [
      { ...newLine(5), colourway: "Sand", sizes: { M: "1" } },
      { ...newLine(6), colourway: "Ink", sizes: { M: "1" }, unit_price },
    ]).lines[1].unit_price_minor;
  it.each([
    ["", undefined],
    ["1250.5", 125050],
    ["12.345", 1235],
    ["0", 0],
  ])("%j is sent as %j", (text, minor) => expect(sent(text)).toBe(minor));
  // Never sent as none, which the core would price from the Style record.
  it.each(["12,5", "৳1800", "1e3", "abc"])("%j stops the order, naming the line", (text) =>
    expect(() => sent(text)).toThrow(`Unit price on line 2 is not a number: ${text}`),
  );
});

describe("a new order's body", () => {
  it("sends sizes above 0, the price when typed, the optional texts only when set", () => {
    const sized = {
      ...newLine(5),
      colourway: "Sand",
      sizes: { S: "0", M: "2", L: "" },
      unit_price: "1250.5",
    };
    const unsized = { ...newLine(6), colourway: "Ink", size_unspecified: true, pieces: "" };
    expect(
      newOrderBody({ ...emptyOrderDraft, customer_name: "Rina", courier: "Redx" }, [
        sized,
        unsized,
      ]),
    ).toEqual({
      customer_name: "Rina",
      channel: "facebook",
      pay_state: "cod_due",
      courier: "Redx",
      lines: [
        {
          style_id: 5,
          colourway: "Sand",
          unit_price_minor: 125050,
          sizes: [{ size_label: "M", qty: 2 }],
        },
        // no pieces typed go as 0, which the service refuses
        { style_id: 6, colourway: "Ink", size_unspecified: true, qty: 0 },
      ],
    });
  });
  // A size that is no whole count of pieces, or one below zero, is never
  // dropped nor sent as 0: the order stops, naming it.
  it.each([
    [{ M: "1e3", S: "2" }, "M on line 1 is not a number: 1e3"],
    [{ S: "2", M: UNREAD_NUMBER }, "M on line 1 is not a number"],
    [{ M: "-3" }, "M on line 1 cannot be negative: -3"],
    [{ XL: "x" }, "XL on line 1 is not a number: x"],
  ])("stops an order whose sizes are %j", (sizes, refusal) =>
    expect(() =>
      newOrderBody(emptyOrderDraft, [{ ...newLine(5), colourway: "Sand", sizes }]),
    ).toThrow(refusal),
  );
  it("sends a sized line with nothing above 0 as an empty size list", () => {
    const body = newOrderBody(emptyOrderDraft, [{ ...newLine(5), sizes: { M: "0" } }]);
    expect(body.lines).toEqual([{ style_id: 5, colourway: "", sizes: [] }]);
  });
  it("offers the sizes of the line's colourway, or of every colourway while none is named", () => {
    const stock = [
      stockRow({ id: 1, colourway: "Sand", size_label: "M" }),
      stockRow({ id: 2, colourway: "Ink", size_label: "M" }),
      stockRow({ id: 3, style_id: 6, colourway: "Sand", size_label: "L" }),
    ];
    expect(sizeRowsFor({ ...newLine(5), colourway: "Ink" }, stock).map((row) => row.id)).toEqual([
      2,
    ]);
    expect(sizeRowsFor(newLine(5), stock).map((row) => row.id)).toEqual([1, 2]);
    expect(sizeRowsFor({ ...newLine(5), colourway: "Teal" }, stock)).toEqual([]);
  });
});

describe("what each order state offers", () => {
  it.each([
    ["new", ["confirm", "cancel"], false],
    ["confirmed", ["ship", "cancel"], true],
    ["shipped", ["deliver", "cancel"], true],
    ["delivered", [], true],
    ["partially_returned", [], true],
    ["returned", [], true],
    ["cancelled", [], false],
  ])("%s", (status, moves, returns) => {
    expect(orderMoves(status).map((move) => move.move)).toEqual(moves);
    expect(returnsPossible(status)).toBe(returns);
  });
});

describe("what an order view follows", () => {
  const order = (over: Partial<SalesOrder>, returned = 0) =>
    ({
      pay_state: "cod_pending",
      status: "delivered",
      refunded_minor: 0,
      lines: [{ returned_qty: returned }],
      ...over,
    }) as SalesOrder;
  it.each([
    ["the payment", order({ pay_state: "cod_received" })],
    ["the status", order({ status: "partially_returned" })],
    ["the refunds", order({ refunded_minor: 250000 })],
    ["pieces returned without a refund", order({}, 1)],
  ])("moves with %s", (_name, changed) => {
    expect(orderState(changed)).not.toBe(orderState(order({})));
  });
});

describe("a return's body", () => {
  const prices = { 4: 250000, 7: 120050 };
  it("is nothing when no quantity above 0 was typed", () => {
    expect(returnBody(emptyReturnDraft, {}, prices)).toBeNull();
    expect(returnBody(emptyReturnDraft, { "4|M": "0", "4|L": "" }, prices)).toBeNull();
  });
  it("splits the key at the bar, names the condition on every line, and sends the typed refund and reason", () => {
    expect(
      returnBody(
        { condition: "damaged", refund: "99.5", reason: "torn" },
        { "4|M": "1", "7|2 XL": "2", "4|S": "0" },
        prices,
      ),
    ).toEqual({
      condition: "damaged",
      refund_minor: 9950,
      reason: "torn",
      lines: [
        { line_id: 4, size_label: "M", qty: 1, condition: "damaged" },
        { line_id: 7, size_label: "2 XL", qty: 2, condition: "damaged" },
      ],
    });
  });
  it.each([
    ["a blank refund is the pieces' full value", "", 250000 + 2 * 120050],
    ["a refund of 0 stays 0", "0", 0],
  ])("%s", (_name, refund, sent) => {
    const body = returnBody({ ...emptyReturnDraft, refund }, { "4|M": "1", "7|L": "2" }, prices);
    expect(body?.refund_minor).toBe(sent);
    expect(body?.reason).toBeUndefined();
  });
});

it.each(["ten", "12,5", "৳500"])("a refund of %j stops the return, naming the field", (refund) =>
  expect(() => returnBody({ ...emptyReturnDraft, refund }, { "4|M": "1" }, { 4: 250000 })).toThrow(
    `Refund is not a number: ${refund}`,
  ),
);

describe("stock", () => {
  it("shows nothing received as a dash, never a bare percent sign", () => {
    expect([
      sellThroughText({ sell_through_pct: null }),
      sellThroughText({ sell_through_pct: 0 }),
      sellThroughText({ sell_through_pct: 62.5 }),
    ]).toEqual(["—", "0%", "62.5%"]);
  });
  it("lists the rows that run low", () => {
    const rows = [
      stockRow({ id: 1, qty: 1, opening_qty: 10, depleted: true }),
      stockRow({ id: 2, size_label: "L", qty: 9 }),
      stockRow({
        id: 3,
        colourway: "Ink",
        size_label: "S",
        qty: 0,
        opening_qty: 4,
        depleted: true,
      }),
    ];
    expect(lowEntries(rows)).toBe("EP-01 Sand M — 1 left of 10; EP-01 Ink S — 0 left of 4");
    expect(lowEntries(rows, " received")).toBe(
      "EP-01 Sand M — 1 left of 10 received; EP-01 Ink S — 0 left of 4 received",
    );
  });
  it("runs the balance after each movement from the first", () => {
    const move = (
      id: number,
      kind: string,
      qty_delta: number,
      reason: string | null = null,
      ids: Partial<StockMovement> = {},
    ): StockMovement => ({
      id,
      stock_item_id: 1,
      kind,
      qty_delta,
      production_order_id: null,
      sales_order_id: null,
      sales_return_id: null,
      reason,
      actor_user_id: null,
      created_at: "",
      ...ids,
    });
    const rows = ledgerRows([
      move(1, "receipt", 10, null, { production_order_id: 3 }),
      move(2, "sale", -4, null, { sales_order_id: 8 }),
      move(3, "adjustment", 0, "bin moved"),
      move(4, "return_restock", 1),
    ]);
    expect(rows.map((row) => [row.change, row.balanceAfter, row.source])).toEqual([
      ["+10", 10, "Production receipt · production order #3"],
      ["-4", 6, "Sale · sales order #8"],
      ["0", 6, "bin moved"],
      ["+1", 7, "Return restocked"],
    ]);
  });
  it.each([
    ["an empty pieces field goes as 0", "", 0],

    ["a count", "12", 12],
  ])("GRN: %s", (_name, qty, sent) => {
    const styles = [{ id: 5, season_id: 2 }];
    expect(
      grnBody(
        { ...emptyGrnDraft, style_id: "5", colourway: "Sand", size_label: "M", qty },
        styles,
        1,
      ),
    ).toEqual({
      season_id: 2,
      style_id: 5,
      colourway: "Sand",
      size_label: "M",
      qty: sent,
    });
  });
  it.each([
    ["pieces that are no number", "many", "Pieces is not a number: many"],
    ["pieces the browser could not read", UNREAD_NUMBER, "Pieces is not a number"],
    ["pieces below zero", "-3", "Pieces cannot be negative: -3"],
  ])("GRN: %s stop the request", (_name, qty, refusal) => {
    expect(() =>
      grnBody({ ...emptyGrnDraft, style_id: "5", colourway: "Sand", size_label: "M", qty }, [], 1),
    ).toThrow(refusal);
  });
  it("takes the selected season for a style it does not list, and sends the bin when typed", () => {
    expect(grnBody({ ...emptyGrnDraft, style_id: "9", qty: "1", bin: "A-3" }, [], 4)).toMatchObject(
      { season_id: 4, bin: "A-3" },
    );
  });
  it("sends an adjustment as typed, an empty reason as empty text", () => {
    expect([adjustmentBody("-3", ""), adjustmentBody("0", "recount")]).toEqual([
      { qty_delta: -3, reason: "" },
      { qty_delta: 0, reason: "recount" },
    ]);
  });
});
