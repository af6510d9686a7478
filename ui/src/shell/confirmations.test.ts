import { afterEach, describe, expect, it } from "vitest";
import * as costingApi from "../api/costing";
import * as labApi from "../api/lab";
import * as marketingApi from "../api/marketing";
import * as peopleApi from "../api/people";
import * as productionApi from "../api/production";
import * as salesApi from "../api/sales";
import * as seasonsApi from "../api/seasons";
import {
  afterYes,
  approveCostSheetQuestion,
  approvePackQuestion,
  cancelProductionOrderQuestion,
  cancelSalesOrderQuestion,
  closeSeasonQuestion,
  finalQcFailQuestion,
  removeChannelQuestion,
  replaceInvoiceQuestion,
  signInOnQuestion,
  unsavedEditsQuestion,
  type CancellableOrder,
  type Question,
} from "./confirmations";

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
});

describe("the questions asked before a step that cannot be taken back", () => {
  it.each([
    [
      closeSeasonQuestion("Eid 2027"),
      "Closing Eid 2027 writes its archive snapshot and archives it for good — a closed season cannot be reopened.",
      "Close season",
      "Keep it open",
    ],
    [
      cancelProductionOrderQuestion("PO-0004"),
      "Moving PO-0004 to Cancelled stops the order for good — a cancelled order cannot be moved again.",
      "Move to Cancelled",
      "Keep the order",
    ],
    [
      approvePackQuestion("Kids Eid Panjabi"),
      "Approving Kids Eid Panjabi freezes its working draft as the approved version and locks the pack, so it cannot be edited until it is unlocked.",
      "Approve and lock",
      "Cancel",
    ],
    [
      approveCostSheetQuestion(2, null, true),
      "Approving sheet #2 freezes it — no more saves or recalculation — and supersedes the style's earlier approved sheet.",
      "Approve sheet",
      "Cancel",
    ],
    [
      approveCostSheetQuestion(3, "1,450.00 BDT", true),
      "Approving sheet #3 freezes it — no more saves or recalculation — and supersedes the style's earlier approved sheet; the Style target price becomes 1,450.00 BDT.",
      "Approve sheet",
      "Cancel",
    ],
    // The style's first approved sheet supersedes nothing.
    [
      approveCostSheetQuestion(1, null, false),
      "Approving sheet #1 freezes it — no more saves or recalculation.",
      "Approve sheet",
      "Cancel",
    ],
    [
      approveCostSheetQuestion(1, "1,450.00 BDT", false),
      "Approving sheet #1 freezes it — no more saves or recalculation; the Style target price becomes 1,450.00 BDT.",
      "Approve sheet",
      "Cancel",
    ],
    [
      finalQcFailQuestion("PO-0004", "Dhaka Knit"),
      "Recording a final QC fail on PO-0004 writes a fail onto Dhaka Knit's record that counts toward its blacklist — two fails blacklist a vendor.",
      "Record the fail",
      "Cancel",
    ],
    // Recorded on the vendor's own record: no order to name.
    [
      finalQcFailQuestion(null, "Dhaka Knit"),
      "Recording a final QC fail writes a fail onto Dhaka Knit's record that counts toward its blacklist — two fails blacklist a vendor.",
      "Record the fail",
      "Cancel",
    ],
    [
      signInOnQuestion("nadia"),
      "Turning sign-in on signs you out at once — you then sign in as the CEO (nadia) with its password, and from then on everyone signs in with their own.",
      "Turn on sign-in",
      "Cancel",
    ],
    [
      replaceInvoiceQuestion("Invoice-SO-0003.pdf"),
      "Making the invoice again replaces its file Invoice-SO-0003.pdf with a new one.",
      "Replace the invoice",
      "Keep the file",
    ],
    [
      unsavedEditsQuestion(["4 · Points of Measure"]),
      "Your edits in 4 · Points of Measure are not saved — leaving now drops them.",
      "Leave without saving",
      "Stay",
    ],
    [
      unsavedEditsQuestion(["the pack card (chest, fabric)", "5 · Bill of Materials", "Costing"]),
      "Your edits in the pack card (chest, fabric), 5 · Bill of Materials and Costing are not saved — leaving now drops them.",
      "Leave without saving",
      "Stay",
    ],
  ])("%#: %j", (question, text, yes, no) => {
    expect(question).toEqual({ text, yes, no });
  });

  // Two sized lines (one with a piece returned) and one sold without a size.
  const order = (status: string, sized = true): CancellableOrder => ({
    order_no: "SO-0007",
    status,
    lines: [
      ...(sized
        ? [
            { size_unspecified: false, sizes: [{ qty: 3 }, { qty: 2, returned_qty: 1 }] },
            { size_unspecified: false, sizes: [{ qty: 1, returned_qty: 0 }] },
          ]
        : []),
      { size_unspecified: true, sizes: [] },
    ],
  });

  it.each([
    [0, 0, "Removing TikTok deletes the channel for good; no campaign has a copy on it yet."],
    [
      1,
      0,
      "Removing TikTok deletes the channel and its 1 copy in your campaigns for good — it is not marked posted.",
    ],
    [
      1,
      1,
      "Removing TikTok deletes the channel and its 1 copy in your campaigns for good — it is marked posted, the record of what went out.",
    ],
    [
      3,
      0,
      "Removing TikTok deletes the channel and its 3 copies in your campaigns for good — none of them is marked posted.",
    ],
    [
      3,
      1,
      "Removing TikTok deletes the channel and its 3 copies in your campaigns for good — 1 of them is marked posted, the record of what went out.",
    ],
    [
      1200,
      2,
      "Removing TikTok deletes the channel and its 1,200 copies in your campaigns for good — 2 of them are marked posted, the record of what went out.",
    ],
  ])("a channel's removal says what it deletes: %i copies, %i posted", (n, posted, text) => {
    expect(removeChannelQuestion("TikTok", n, posted)).toEqual({
      text,
      yes: "Remove channel",
      no: "Keep the channel",
    });
  });

  it.each([
    [
      order("new"),
      "Cancelling SO-0007 ends the order for good; it has taken nothing out of stock, so nothing goes back.",
    ],
    [
      order("confirmed"),
      "Cancelling SO-0007 ends the order for good and puts its 5 pieces back into stock at once.",
    ],
    [
      order("shipped"),
      "Cancelling SO-0007 ends the order for good and puts its 5 pieces back into stock at once, while they are still with the courier.",
    ],
    [
      order("confirmed", false),
      "Cancelling SO-0007 ends the order for good; its pieces were sold without a size and never left stock.",
    ],
  ])("a sales order's cancellation says when its pieces go back: %#", (sale, text) => {
    expect(cancelSalesOrderQuestion(sale)).toEqual({
      text,
      yes: "Cancel order",
      no: "Keep the order",
    });
  });
});

describe("a no sends nothing, a yes sends the step", () => {
  const steps: [string, Question, () => Promise<unknown>, string][] = [
    [
      "close a season",
      closeSeasonQuestion("Eid 2027"),
      () => seasonsApi.closeSeason(4),
      "POST /api/v1/seasons/4/close",
    ],
    [
      "cancel a sales order",
      cancelSalesOrderQuestion({ order_no: "SO-1", status: "shipped", lines: [] }),
      () => salesApi.cancelSalesOrder(9, 1),
      "POST /api/v1/sales/orders/9/cancel",
    ],
    [
      "cancel a production order",
      cancelProductionOrderQuestion("PO-1"),
      () => productionApi.transitionProductionOrder(5, { status: "cancelled" }, 1),
      "POST /api/v1/production/orders/5/transition",
    ],
    [
      "approve a pack",
      approvePackQuestion("Polo"),
      () => labApi.approveTechPack(3, { for: "bulk" }, 1),
      "POST /api/v1/tech-packs/3/approve",
    ],
    [
      "approve a cost sheet",
      approveCostSheetQuestion(1, null, false),
      () => costingApi.approveCostSheet(2, { update_style_target_price: false }, 1),
      "POST /api/v1/cost-sheets/2/approve",
    ],
    [
      "remove a custom channel",
      removeChannelQuestion("TikTok", 3, 1),
      () => marketingApi.deleteMarketingChannel(7, 1),
      "DELETE /api/v1/marketing/channels/7",
    ],
    [
      "record a final QC fail",
      finalQcFailQuestion("PO-1", "Dhaka Knit"),
      () => productionApi.recordProductionQc(5, { stage: "final", result: "fail" }, 1),
      "POST /api/v1/production/orders/5/qc",
    ],
    [
      "turn sign-in on",
      signInOnQuestion("nadia"),
      () => peopleApi.sessionEnable(1),
      "POST /api/v1/session/enable",
    ],
    [
      "make an invoice again",
      replaceInvoiceQuestion("Invoice-SO-1.pdf"),
      () => salesApi.salesInvoice(9, ""),
      "GET /api/v1/sales/orders/9/invoice",
    ],
  ];

  it.each(steps)("%s", async (_name, question, step, request) => {
    const sent: string[] = [];
    globalThis.fetch = (async (url: string, init: RequestInit) => {
      sent.push(`${init.method} ${url}`);
      return new Response("{}", { status: 200 });
    }) as typeof fetch;
    const asked: Question[] = [];
    const answering = (yes: boolean) => async (q: Question) => (asked.push(q), yes);

    expect(await afterYes(answering(false), question, step)).toBe(false);
    expect(sent).toEqual([]);
    expect(await afterYes(answering(true), question, step)).toBe(true);
    expect(sent).toEqual([request]);
    expect(asked).toEqual([question, question]);
  });
});
