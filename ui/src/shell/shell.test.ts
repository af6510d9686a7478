import * as peopleApi from "../api/people";
import * as seasonsApi from "../api/seasons";
import * as workspaceApi from "../api/workspace";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { askPermissions } from "./acting";
import {
  ApiError,
  buildFormQuery,
  buildQuery,
  errorFromHttpReply,
  errorFromRejection,
  optionalParam,
} from "../api/transport";
import { saveFilterExtension, safeFileName } from "./files";
import { formatBytes, formatCount, readDecimal } from "./format";
import { settleActiveSeason, setupStatus, type OnboardingRecord } from "./seasons";
import { type SeasonRecord } from "../api/replies";
import { offeredName } from "./SaveCopyButtons";
import { APP_VERSION } from "./version";

describe("safeFileName", () => {
  it.each([
    ["Eid 2027: Tee/  Polo", "Eid-2027-Tee-Polo"],
    ['a\\b*c?d"e<f>g|h', "a-b-c-d-e-f-g-h"],
    ["  -- spaced --  ", "spaced"],
    ["///", "TechPack"],
    ["", "TechPack"],
    ["LX-TEE-001 v2.pdf", "LX-TEE-001-v2.pdf"],
  ])("%j becomes %j", (input, expected) => {
    const out = safeFileName(input);
    expect(out).toBe(expected);
    expect(out).not.toMatch(/--|^-|-$/);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024 - 1, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5 * 1048576 + 104858, "5.1 MB"],
  ])("%d bytes read %j", (n, expected) => expect(formatBytes(n)).toBe(expected));

  it("gives empty text for anything that is not a number", () => {
    expect(formatBytes("12")).toBe("");
    expect(formatBytes(undefined)).toBe("");
    expect(formatBytes(Number.NaN)).toBe("");
  });
});

describe("counts", () => {
  it("groups counts the en-US way and counts an absent value as 0", () => {
    expect(formatCount(120000)).toBe("120,000");
    expect(formatCount(undefined)).toBe("0");
  });
});

describe("plain decimal numbers", () => {
  it.each([
    ["40", 40],
    ["42.5", 42.5],
    ["-3", -3],
    ["+0.25", 0.25],
    [" 7 ", 7],
    ["0x10", null],
    ["1e3", null],
    ["Infinity", null],
    ["NaN", null],
    [".5", null],
    ["5.", null],
    ["1,5", null],
    ["", null],
    ["44 1/2", null],
    ["9".repeat(400), null],
  ])("%j reads as %j", (text, expected) => expect(readDecimal(text)).toBe(expected));
});

describe("query building", () => {
  it("drops absent and empty filters and URI-encodes values", () => {
    expect(buildQuery({ a: "x y&z", b: "", c: undefined, d: null, e: 4 })).toBe("?a=x%20y%26z&e=4");
    expect(buildQuery({})).toBe("");
  });
  it("form-encodes production filters", () => {
    expect(buildFormQuery({ status: "in production", vendor_id: "" })).toBe(
      "?status=in+production",
    );
  });
  it("adds single optional values only when given", () => {
    expect(optionalParam("actor", null)).toBe("");
    expect(optionalParam("brand_name", "Lúx & Co")).toBe("?brand_name=L%C3%BAx%20%26%20Co");
  });
});

describe("ApiError mapping", () => {
  it("reads the JSON of an error object from a refused api_call", () => {
    const error = errorFromRejection('{"code":"forbidden","message":"not yours"}') as ApiError;
    expect(error).toBeInstanceOf(ApiError);
    expect(error.code).toBe("forbidden");
    expect(error.message).toBe("not yours");
  });
  it("takes a plain text or an object without a text message as the whole message, without a code", () => {
    for (const text of [
      "API error 500",
      "core state lock poisoned",
      '{"code":"x","message":5}',
      '"just text"',
      "[1]",
    ]) {
      const error = errorFromRejection(text) as ApiError;
      expect(error).toBeInstanceOf(ApiError);
      expect(error.code).toBeUndefined();
      expect(error.message).toBe(text);
    }
  });
  it("passes a rejection that is not a text through unchanged", () => {
    const original = { weird: true };
    expect(errorFromRejection(original)).toBe(original);
  });
  it("maps an HTTP error reply, falling back to the status", () => {
    const error = errorFromHttpReply(409, {
      error: { code: "conflict", message: "conflict: code taken" },
    });
    expect([error.code, error.message]).toEqual(["conflict", "conflict: code taken"]);
    const bare = errorFromHttpReply(502, null);
    expect([bare.code, bare.message]).toEqual([undefined, "API 502"]);
    const codeOnly = errorFromHttpReply(403, { error: { code: "forbidden" } });
    expect([codeOnly.code, codeOnly.message]).toEqual(["forbidden", "API 403"]);
  });
});

describe("client module paths", () => {
  it("builds the named routes outside the desktop through fetch", async () => {
    const seen: { method: string; url: string; body?: string; type?: string }[] = [];
    globalThis.fetch = (async (url: string, init: RequestInit) => {
      seen.push({
        method: String(init.method),
        url,
        body: init.body as string | undefined,
        type: (init.headers as Record<string, string>)["Content-Type"],
      });
      return new Response("{}", { status: 200 });
    }) as typeof fetch;
    await peopleApi.can(3, "users", "edit");
    await seasonsApi.closeSeason(7);
    await seasonsApi.normalizeMix();
    await seasonsApi.sizeCharts({ include_archived: "1" });
    await peopleApi.teamMembers(null);
    await workspaceApi.updateState("1.1.8 beta");
    expect(seen.map((r) => `${r.method} ${r.url}`)).toEqual([
      "GET /api/v1/users/me/can?actor=3&module=users&verb=edit",
      "POST /api/v1/seasons/7/close",
      "POST /api/v1/planner/normalize",
      "GET /api/v1/size-charts?include_archived=1",
      "GET /api/v1/team/members",
      "GET /api/v1/updates?app_version=1.1.8%20beta",
    ]);
    expect(seen[1].body).toBeUndefined();
    expect(seen[2].body).toBe("{}");
    expect(seen.every((r) => r.type === "application/json")).toBe(true);
  });

  it("rejects a non-2xx reply with the core's code and message", async () => {
    globalThis.fetch = (async () =>
      new Response('{"error":{"code":"validation","message":"validation error: bad"}}', {
        status: 400,
      })) as typeof fetch;
    await expect(seasonsApi.seasons()).rejects.toMatchObject({
      code: "validation",
      message: "validation error: bad",
    });
  });
});

describe("permission probe", () => {
  const answering = (answers: Record<string, number | boolean>) => {
    const asked: string[] = [];
    globalThis.fetch = (async (url: string) => {
      asked.push(url);
      const verb = new URL(url, "http://x").searchParams;
      const answer = answers[`${verb.get("module")}.${verb.get("verb")}`];
      if (typeof answer === "number")
        return new Response('{"error":{"code":"not_found","message":"no"}}', { status: answer });
      return new Response(JSON.stringify({ can: answer }), { status: 200 });
    }) as typeof fetch;
    return asked;
  };
  const probes = { manage: ["users", "edit"], roster: ["team", "edit"] } as const;
  it("asks every verb for the actor and names each answer", async () => {
    const asked = answering({ "users.edit": false, "team.edit": true });
    await expect(askPermissions(4, probes)).resolves.toEqual({ manage: false, roster: true });
    expect(asked.sort()).toEqual([
      "/api/v1/users/me/can?actor=4&module=team&verb=edit",
      "/api/v1/users/me/can?actor=4&module=users&verb=edit",
    ]);
  });
  it("allows nothing when one probe fails", async () => {
    answering({ "users.edit": true, "team.edit": 404 });
    await expect(askPermissions(4, probes)).resolves.toEqual({ manage: false, roster: false });
  });
});

describe("setup status", () => {
  const record: OnboardingRecord = {
    mode: "ai",
    targetCountry: "Bangladesh",
    seasonName: "Eid 2027",
    showroomDate: "",
    mix: { men: 50, women: 30, kids: 20 },
    completedAt: "2026-01-01T00:00:00.000Z",
  };
  it.each([
    [null, [], 0, 0],
    [{ ...record, mix: undefined as unknown as OnboardingRecord["mix"] }, [], 1, 33],
    [record, [{ id: 1, name: "Old", status: "archived" }], 2, 67],
    [record, [{ id: 1, name: "Eid", status: "active" }], 3, 100],
  ])("counts the steps done", (onboarding, seasons, done, pct) => {
    const status = setupStatus(onboarding as OnboardingRecord | null, seasons as SeasonRecord[]);
    expect([status.done, status.total, status.pct]).toEqual([done, 3, pct]);
    expect(status.steps.map((s) => s.label)).toEqual([
      "Onboarding completed",
      "First season created",
      "Category mix set",
    ]);
  });
});

describe("active season", () => {
  const s = (id: number, status: string): SeasonRecord => ({ id, name: `S${id}`, status });
  it.each([
    ["keeps a chosen active season", [s(1, "active"), s(2, "active")], 2, 2],
    ["moves off an archived choice to the first active", [s(1, "archived"), s(2, "active")], 1, 2],
    ["takes the first active when nothing is chosen", [s(1, "archived"), s(2, "active")], null, 2],
    ["keeps any listed season when none is active", [s(1, "archived"), s(2, "archived")], 2, 2],
    ["takes the first season when the choice is not listed", [s(1, "archived")], 9, 1],
    ["leaves the choice with no seasons", [], 4, 4],
  ])("%s", (_name, list, chosen, expected) => {
    expect(settleActiveSeason(list as SeasonRecord[], chosen as number | null)).toBe(expected);
  });
});

describe("save a copy names", () => {
  it("offers the default name, else the path's last part, else a fixed name", () => {
    expect(offeredName("/w/exports/a.pdf", "Invoice.pdf")).toBe("Invoice.pdf");
    expect(offeredName("C:\\w\\exports\\b.zip")).toBe("b.zip");
    expect(offeredName("/w/exports/")).toBe("Orvanta-file");
  });
  it("filters by an extension of 1 to 5 characters only", () => {
    expect(saveFilterExtension("Backup.zip")).toBe("zip");
    expect(saveFilterExtension("notes.markdown")).toBeNull();
    expect(saveFilterExtension("README")).toBeNull();
  });
});

describe("inside the desktop program", () => {
  it("calls api_call with the full path, leaves an absent body out and maps refusals", async () => {
    const calls: { name: string; args: Record<string, unknown> }[] = [];
    const replies: (() => Promise<unknown>)[] = [
      async () => ({ seasons: [] }),
      async () => {
        throw new Error('{"code":"forbidden","message":"forbidden: not yours"}');
      },
      async () => {
        throw "API error 500";
      },
    ];
    (globalThis as { window?: unknown }).window = {
      __LOOMARIS__: {
        invoke: (name: string, args: Record<string, unknown>) => {
          calls.push({ name, args });
          return replies.shift()!();
        },
        convertFileSrc: (p: string) => p,
      },
    };
    try {
      await expect(seasonsApi.seasons()).resolves.toEqual({ seasons: [] });
      await expect(seasonsApi.createSeason({ name: "Eid" })).rejects.toMatchObject({
        code: "forbidden",
        message: "forbidden: not yours",
      });
      const plain = await seasonsApi.closeSeason(3).catch((error: ApiError) => error);
      expect(plain).toBeInstanceOf(ApiError);
      expect([plain.code, plain.message]).toEqual([undefined, "API error 500"]);
      expect(calls).toEqual([
        { name: "api_call", args: { method: "GET", path: "/api/v1/seasons" } },
        {
          name: "api_call",
          args: { method: "POST", path: "/api/v1/seasons", body: { name: "Eid" } },
        },
        { name: "api_call", args: { method: "POST", path: "/api/v1/seasons/3/close" } },
      ]);
    } finally {
      delete (globalThis as { window?: unknown }).window;
    }
  });
});

describe("version", () => {
  it("shows the project's version, the one package.json carries too", () => {
    const manifest = JSON.parse(
      readFileSync(new URL("../../package.json", import.meta.url), "utf8"),
    ) as { version: string };
    expect(APP_VERSION).toMatch(/^\d+\.\d+\.\d+$/);
    expect(APP_VERSION).toBe(manifest.version);
  });
});
