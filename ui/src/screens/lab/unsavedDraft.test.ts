import { describe, expect, it } from "vitest";
import { mayDropUnsaved, type Question } from "../../shell/confirmations";
import { draftSections } from "./OpenPackEditor";

describe("freezing, approving, applying a chart, downloading or sending with unsaved edits in the working draft", () => {
  const two = ["1 · Cover & Colourways", "8 · Quality & Compliance"];
  it.each([
    [
      "freeze",
      two,
      "Your edits in 1 · Cover & Colourways and 8 · Quality & Compliance are not saved — freezing now seals the version without them, and they are dropped.",
      "Freeze without them",
    ],
    [
      "approve",
      two,
      "Your edits in 1 · Cover & Colourways and 8 · Quality & Compliance are not saved — approving now seals the approved version without them, and they are dropped.",
      "Approve without them",
    ],
    [
      "applyChart",
      ["4 · Points of Measure"],
      "Your edits in 4 · Points of Measure are not saved — applying the chart now fills the table from the saved points of measure without them, and they are dropped.",
      "Apply without them",
    ],
    // A row's download and send leave the edits out of what they make.
    [
      "download",
      two,
      "Your edits in 1 · Cover & Colourways and 8 · Quality & Compliance are not saved — downloading now makes the PDF without them.",
      "Download without them",
    ],
    [
      "send",
      ["4 · Points of Measure"],
      "Your edits in 4 · Points of Measure are not saved — sending now sends the pack without them.",
      "Send without them",
    ],
  ] as const)(
    "%s asks first, naming the sections; Stay stops it",
    async (step, held, text, yes) => {
      const asked: Question[] = [];
      const stay = async (question: Question) => (asked.push(question), false);
      expect(await mayDropUnsaved(stay, held, step)).toBe(false);
      expect(asked).toEqual([{ text, yes, no: "Stay" }]);
      expect(await mayDropUnsaved(async () => true, held, step)).toBe(true);
    },
  );

  it("asks nothing when nothing is unsaved", async () => {
    const asked: Question[] = [];
    const ask = async (question: Question) => (asked.push(question), false);
    expect(await mayDropUnsaved(ask, [], "freeze")).toBe(true);
    expect(asked).toEqual([]);
  });

  it("names the draft's sections, not the cost sheet, which keeps its own copy", () => {
    expect(
      draftSections(["the pack card (chest, fabric, wash care)", "Costing", "2 · Style Overview"]),
    ).toEqual(["the pack card (chest, fabric, wash care)", "2 · Style Overview"]);
  });
});
