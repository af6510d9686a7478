// The questions asked before a step that cannot be taken back, each one
// sentence naming what will happen, with the words of its two buttons. The
// "no" button holds the focus (ConfirmDialog), so a stray Enter writes nothing.

export interface Question {
  text: string;
  yes: string;
  no: string;
}

export type Ask = (question: Question) => Promise<boolean>;

// Runs the work only after a yes; a no sends nothing and answers false.
export async function afterYes(ask: Ask, question: Question, work: () => Promise<unknown>) {
  if (!(await ask(question))) return false;
  await work();
  return true;
}

// "A", "A and B", "A, B and C".
function listed(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

const pieces = (n: number) => (n === 1 ? "1 piece" : `${n.toLocaleString("en-US")} pieces`);

export function closeSeasonQuestion(name: string): Question {
  return {
    text: `Closing ${name || "this season"} writes its archive snapshot and archives it for good — a closed season cannot be reopened.`,
    yes: "Close season",
    no: "Keep it open",
  };
}

export interface CancellableOrder {
  order_no: string;
  status: string;
  lines: {
    size_unspecified: boolean;
    sizes?: { qty: number; returned_qty?: number | null }[];
  }[];
}

// The pieces the order's confirmation took out of stock: its sized lines
// (a line sold without a size never moved stock), less any returned.
function piecesTaken(order: CancellableOrder): number {
  let taken = 0;
  for (const line of order.lines) {
    if (line.size_unspecified) continue;
    for (const size of line.sizes ?? []) taken += size.qty - (size.returned_qty ?? 0);
  }
  return taken;
}

// When the pieces go back: never for a new order (nothing was taken), at
// once for a confirmed one, and at once for a shipped one too — while the
// pieces are still with the courier.
export function cancelSalesOrderQuestion(order: CancellableOrder): Question {
  const taken = order.status === "new" ? 0 : piecesTaken(order);
  let back: string;
  if (order.status === "new") back = "; it has taken nothing out of stock, so nothing goes back";
  else if (taken === 0) back = "; its pieces were sold without a size and never left stock";
  else if (order.status === "shipped")
    back = ` and puts its ${pieces(taken)} back into stock at once, while they are still with the courier`;
  else back = ` and puts its ${pieces(taken)} back into stock at once`;
  return {
    text: `Cancelling ${order.order_no} ends the order for good${back}.`,
    yes: "Cancel order",
    no: "Keep the order",
  };
}

export function cancelProductionOrderQuestion(orderNo: string): Question {
  return {
    text: `Moving ${orderNo} to Cancelled stops the order for good — a cancelled order cannot be moved again.`,
    yes: "Move to Cancelled",
    no: "Keep the order",
  };
}

export function approvePackQuestion(style: string): Question {
  return {
    text: `Approving ${style || "this pack"} freezes its working draft as the approved version and locks the pack, so it cannot be edited until it is unlocked.`,
    yes: "Approve and lock",
    no: "Cancel",
  };
}

// `target` is the suggested price as money text when the approval also
// writes it to the Style, else null; `supersedes` whether the style has an
// approved sheet that this one replaces.
export function approveCostSheetQuestion(
  sheetNo: number | string,
  target: string | null,
  supersedes: boolean,
): Question {
  const earlier = supersedes ? " — and supersedes the style's earlier approved sheet" : "";
  const style = target === null ? "" : `; the Style target price becomes ${target}`;
  return {
    text: `Approving sheet #${sheetNo} freezes it — no more saves or recalculation${earlier}${style}.`,
    yes: "Approve sheet",
    no: "Cancel",
  };
}

export function signInOnQuestion(ceoName: string): Question {
  return {
    text: `Turning sign-in on signs you out at once — you then sign in as the CEO (${ceoName}) with its password, and from then on everyone signs in with their own.`,
    yes: "Turn on sign-in",
    no: "Cancel",
  };
}

export function replaceInvoiceQuestion(fileName: string): Question {
  return {
    text: `Making the invoice again replaces its file ${fileName} with a new one.`,
    yes: "Replace the invoice",
    no: "Keep the file",
  };
}

export function unsavedEditsQuestion(sections: readonly string[]): Question {
  return {
    text: `Your edits in ${listed(sections)} are not saved — leaving now drops them.`,
    yes: "Leave without saving",
    no: "Stay",
  };
}

// Leaving drops the edits of `held`, the sections holding unsaved ones:
// asked first. True to go on; nothing held asks nothing.
export async function mayLeaveUnsaved(ask: Ask, held: readonly string[]): Promise<boolean> {
  return held.length === 0 || ask(unsavedEditsQuestion(held));
}

// A step that takes the stored pack as it is, not the editors' copies: edits
// not saved yet are left out, and the copies start again without them.
// Freezing or approving seals the working draft, and the fresh draft after it
// starts from the sealed one; applying a size chart fills the POM table from
// the stored points of measure merged or replaced by the chart's. A row's
// download makes its PDF from the stored pack (sealing a "Download copy",
// whose fresh draft keeps the edits), and a send sends a sealed version: the
// edits are left out, and dropped only where a send approves on the way, so
// the sentence says only that they are left out.
const STEPS = {
  freeze: { now: "freezing now seals the version", yes: "Freeze without them", drops: true },
  approve: {
    now: "approving now seals the approved version",
    yes: "Approve without them",
    drops: true,
  },
  applyChart: {
    now: "applying the chart now fills the table from the saved points of measure",
    yes: "Apply without them",
    drops: true,
  },
  download: { now: "downloading now makes the PDF", yes: "Download without them", drops: false },
  send: { now: "sending now sends the pack", yes: "Send without them", drops: false },
};

export type DroppingStep = keyof typeof STEPS;

export function unsavedBeforeStepQuestion(
  sections: readonly string[],
  step: DroppingStep,
): Question {
  const taken = STEPS[step];
  return {
    text: `Your edits in ${listed(sections)} are not saved — ${taken.now} without them${taken.drops ? ", and they are dropped" : ""}.`,
    yes: taken.yes,
    no: "Stay",
  };
}

// The step leaves out the edits of `held`, the sections holding unsaved ones:
// asked first. True to go on; nothing held asks nothing.
export async function mayDropUnsaved(
  ask: Ask,
  held: readonly string[],
  step: DroppingStep,
): Promise<boolean> {
  return held.length === 0 || ask(unsavedBeforeStepQuestion(held, step));
}

// Removing a custom marketing channel and recording a final QC fail: one
// click that takes away what cannot be brought back.

const copies = (n: number) => (n === 1 ? "1 copy" : `${n.toLocaleString("en-US")} copies`);

// `copyCount` and `postedCount` are the core's counts of the channel's copies
// in every campaign and of those marked posted.
export function removeChannelQuestion(
  name: string,
  copyCount: number,
  postedCount: number,
): Question {
  let text = `Removing ${name} deletes the channel for good; no campaign has a copy on it yet.`;
  if (copyCount > 0) {
    const one = copyCount === 1;
    let posted: string;
    if (postedCount === 0)
      posted = one ? "it is not marked posted" : "none of them is marked posted";
    else if (one) posted = "it is marked posted, the record of what went out";
    else
      posted = `${postedCount} of them ${postedCount === 1 ? "is" : "are"} marked posted, the record of what went out`;
    text = `Removing ${name} deletes the channel and its ${copies(copyCount)} in your campaigns for good — ${posted}.`;
  }
  return { text, yes: "Remove channel", no: "Keep the channel" };
}

// `orderNo` names the order checked; a check recorded on the vendor's own
// record (the Vendors screen) names none.
export function finalQcFailQuestion(orderNo: string | null, vendor: string): Question {
  return {
    text: `Recording a final QC fail${orderNo ? ` on ${orderNo}` : ""} writes a fail onto ${vendor || "the vendor"}'s record that counts toward its blacklist — two fails blacklist a vendor.`,
    yes: "Record the fail",
    no: "Cancel",
  };
}
