import { describe, expect, it } from "vitest";
import type { ModelStatus } from "../api/replies";
import {
  elapsedText,
  fileLine,
  packPercent,
  packPhase,
  progressParts,
  startLabel,
} from "./ModelManagerScreen";

const idle = (fields: Partial<ModelStatus> = {}): ModelStatus => ({
  complete: false,
  total_bytes: 1_000_000,
  downloaded_bytes: 0,
  files: [{ path: "a.bin", bytes: 1_000_000, state: "missing" }],
  download: { state: "idle" },
  ...fields,
});

describe("model pack status", () => {
  it.each([
    [0, 0, 0],
    [0, 5, 0],
    [1000, 999, 99],
    [1000, 1000, 100],
    [1000, 1200, 100],
  ])("total %i, downloaded %i → %i%%", (total, downloaded, pct) => {
    expect(packPercent({ total_bytes: total, downloaded_bytes: downloaded })).toBe(pct);
  });
  it("offers the start button by what is on disk", () => {
    expect(startLabel(idle(), false)).toBe("Download the model pack");
    expect(startLabel(idle({ downloaded_bytes: 10 }), false)).toBe("Resume download");
    expect(
      startLabel(idle({ files: [{ path: "a.bin", bytes: 9, state: "unverified" }] }), false),
    ).toBe("Resume download");
    expect(startLabel(idle({ download: { state: "failed" } }), false)).toBe("Resume download");
    expect(startLabel(idle(), true)).toBe("Starting…");
    expect(startLabel(idle({ download: { state: "running" } }), false)).toBeNull();
    expect(startLabel(idle({ complete: true, download: { state: "running" } }), false)).toBeNull();
  });
  it("puts completeness before the download's own state", () => {
    expect(packPhase(idle({ complete: true, download: { state: "failed" } }))).toBe("complete");
    expect(packPhase(idle({ download: undefined }))).toBe("idle");
  });
  it("lists files with their megabytes", () => {
    expect(
      fileLine({ path: "x.bin", bytes: 120_000_000, state: "partial", downloaded: 52_400_000 }),
    ).toBe("x.bin — 120.0 MB · 52.4 MB downloaded");
    expect(fileLine({ path: "x.bin", bytes: 1_000, state: "verified" })).toBe(
      "x.bin — 0.0 MB · ✓ verified",
    );
    expect(fileLine({ path: "x.bin", bytes: 1_000, state: "unverified" })).toBe(
      "x.bin — 0.0 MB · unverified",
    );
  });
  it("counts the elapsed time from the start, never below zero", () => {
    expect(elapsedText(100, 165_400)).toBe("1:05");
    expect(elapsedText(100, 50_000)).toBe("0:00");
    expect(elapsedText(0, 3_599_000)).toBe("59:59");
  });
  it("names the current file and the time only while running", () => {
    const running = idle({
      download: { state: "running", current_file: "a.bin", started_unix: 100 },
    });
    expect(progressParts(running, 110_000)).toEqual({
      pct: 0,
      rest: " — 0.0 MB of 1.0 MB",
      file: "a.bin",
      elapsed: "0:10",
    });
    const failed = idle({
      download: { state: "failed", current_file: "a.bin", started_unix: 100 },
    });
    expect(progressParts(failed, 110_000)).toMatchObject({ file: null, elapsed: null });
  });
});
