import { describe, expect, it } from "vitest";
import { UNREAD_NUMBER } from "../api/money";
import { boxEvents, boxText } from "./numberBox";

// What the browser reports of a box: its value, and whether it could read it.
const box = (value: string, badInput = false) =>
  ({ value, validity: { badInput } }) as unknown as HTMLInputElement;

describe("a number box", () => {
  it.each([
    ["a number", box("48"), "48"],
    ["a blank", box(""), ""],
    ["a text the browser could not read (48e, -, 1e+)", box("", true), UNREAD_NUMBER],
  ])("holds %s as its text", (_name, input, held) => expect(boxText(input)).toBe(held));

  it("hands every input event's text on, and shows an unread text as the browser does", () => {
    const held: string[] = [];
    const events = boxEvents(UNREAD_NUMBER, (text) => held.push(text));
    expect(events.value).toBe("");
    // "-" typed into an empty box reports "" before and after: only onInput hears it.
    events.onInput({ currentTarget: box("", true) });
    events.onChange({ currentTarget: box("12") });
    events.onInput({ currentTarget: box("") });
    expect(held).toEqual([UNREAD_NUMBER, "12", ""]);
    expect(boxEvents("12", () => undefined).value).toBe("12");
  });
});
