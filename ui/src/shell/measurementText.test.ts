import { describe, expect, it } from "vitest";
import { readMeasurement } from "./measurementText";

// The same table as the core's reader (tests/text/measurement_text_test.cpp):
// the screen refuses exactly what the core would leave out.
describe("measurements as typed", () => {
  it.each([
    ["27", 27, null],
    ["27.5", 27.5, null],
    [" 27.5\t", 27.5, null],
    ["+3", 3, null],
    ["-0.5", -0.5, null],
    ["27 1/2", 27.5, "27 1/2"],
    ["  27 1/2 ", 27.5, "27 1/2"],
    ["27  1/2", 27.5, "27  1/2"],
    ["27-1/2", 27.5, "27-1/2"],
    ["27½", 27.5, "27½"],
    ["27 ½", 27.5, "27 ½"],
    ["8 1/4", 8.25, "8 1/4"],
    ["8⅜", 8.375, "8⅜"],
    ["1/2", 0.5, "1/2"],
    ["¾", 0.75, "¾"],
    ["3/2", 1.5, "3/2"],
    ["-1/2", -0.5, "-1/2"],
    ["-27 1/2", -27.5, "-27 1/2"],
    ["0 0/4", 0, "0 0/4"],
  ])("%j reads as %d", (typed, value, display) => {
    expect(readMeasurement(typed)).toEqual({ value, display });
  });

  it.each([
    "",
    "  ",
    "abc",
    "27cm",
    "1/0",
    "27 1/0",
    "27 1/2/3",
    "1//2",
    "27 3/2",
    "27 2/2",
    "27.5 1/2",
    "27.5½",
    "271/2x",
    "27 - 1/2",
    "27--1/2",
    "- 1/2",
    "--1",
    "+-1",
    "1e3",
    ".5",
    "5.",
    "0x10",
    "inf",
    "NaN",
    "27 /2",
    "27 1/",
    "/2",
    "½½",
    "27½1",
    "2 7",
    "\u00a027",
    "constructor",
    "9".repeat(400),
    "1/" + "9".repeat(400),
  ])("%j is no measurement", (typed) => {
    expect(readMeasurement(typed)).toBeNull();
  });
});
