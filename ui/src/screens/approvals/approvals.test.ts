import { describe, expect, it } from "vitest";
import { dueLine, postRejection } from "./approvalsModel";

describe("a due post's line", () => {
  it.each([
    // A datetime keeps only its date; anything but "overdue" reads as today.
    ["2027-03-26T09:30:00Z", "overdue", " — scheduled for 2027-03-26 — overdue."],
    ["2027-03-26", "due_today", " — scheduled for 2027-03-26 — due today."],
    ["2027-03-26 18:00", "due_today", " — scheduled for 2027-03-26 — due today."],
  ] as const)("%s, %s", (scheduled_for, due, start) => {
    expect(dueLine({ scheduled_for, due })).toBe(
      `${start} Post it on the platform, then record it here.`,
    );
  });
});

describe("a post's rejection", () => {
  it.each([
    [undefined, { decision: "reject" }],
    ["", { decision: "reject" }],
    [" \n\t ", { decision: "reject" }],
    ["  too early for Eid \n", { decision: "reject", note: "too early for Eid" }],
    ["line one\nline two", { decision: "reject", note: "line one\nline two" }],
  ])("note %j", (note, body) => {
    expect(postRejection(note)).toEqual(body);
  });
});
