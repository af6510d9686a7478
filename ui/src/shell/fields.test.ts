import { describe, expect, it } from "vitest";
import { choicesShowing } from "./fields";

// A select lists the stored value as it is when its choices do not hold it,
// so it never shows another value than the row's and choosing one is a change.
describe("the choices a select lists for a stored value", () => {
  const sizes = ["38", "40", "42"];
  it.each([
    ["40", sizes, [], ["38", "40", "42"]],
    ["M", sizes, [], ["M", "38", "40", "42"]],
    ["", sizes, [], ["", "38", "40", "42"]],
    ["", sizes, [""], ["38", "40", "42"]],
    ["XL", [], [], ["XL"]],
  ])("%j among %j (offered beside: %j) lists %j", (value, choices, offered, listed) => {
    expect(choicesShowing(value, choices, offered).map(([choice]) => choice)).toEqual(listed);
  });

  it("labels the stored value as it is, an empty one as a dash, the others as given", () => {
    expect(choicesShowing("mm", [["in", "inches"], "cm"])).toEqual([
      ["mm", "mm"],
      ["in", "inches"],
      ["cm", "cm"],
    ]);
    expect(choicesShowing("", ["kg"])[0]).toEqual(["", "—"]);
  });
});
