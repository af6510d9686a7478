import { describe, expect, it } from "vitest";
import { joinActor } from "../api/client";
import { actingOn, backupHint, waitingFrom } from "./SettingsScreen";

const ceo = { id: 1, username: "ceo", role: "CEO", is_ceo: true };
const mira = { id: 2, username: "mira", role: "Marketer", is_ceo: false };

describe("settings: who acts", () => {
  it.each([
    [
      "sign-in off with a CEO account acts as the CEO",
      { enabled: false, user: null, mustChange: false },
      [mira, ceo],
      1,
      true,
    ],
    [
      "sign-in off without a CEO account has no actor",
      { enabled: false, user: null, mustChange: false },
      [mira],
      null,
      false,
    ],
    [
      "a signed-in non-CEO acts as themselves",
      { enabled: true, user: mira, mustChange: false },
      [ceo, mira],
      2,
      false,
    ],
    ["the signed-in CEO", { enabled: true, user: ceo, mustChange: false }, [ceo], 1, true],
    [
      "sign-in on with nobody signed in",
      { enabled: true, user: null, mustChange: false },
      [ceo],
      1,
      false,
    ],
  ])("%s", (_name, session, users, actorId, isCeo) => {
    expect(actingOn(session, users)).toEqual({ actorId, isCeo });
  });
  it("leaves actor_id out when nobody acts", () => {
    expect(joinActor({ app_version: "1.1.8" }, null)).toEqual({ app_version: "1.1.8" });
    expect(joinActor({}, 3)).toEqual({ actor_id: 3 });
  });
});

describe("settings: texts", () => {
  it("names a waiting restore by its backup time, else its file", () => {
    expect(waitingFrom({ backup_created_at: "2026-12-16T09:48:00Z", source_file: "a.zip" })).toBe(
      "2026-12-16T09:48:00Z",
    );
    expect(waitingFrom({ backup_created_at: null, source_file: "a.zip" })).toBe("a.zip");
    expect(waitingFrom({ backup_created_at: "", source_file: "b.zip" })).toBe("b.zip");
  });
  it("describes backup rows", () => {
    expect(
      backupHint({
        file_name: "x.zip",
        valid: true,
        created_at: "2026-12-16T09:48:00Z",
        app_version: "1.1.8",
        bytes: 2048,
      }),
    ).toBe("2026-12-16T09:48:00Z · app 1.1.8 · 2.0 KB");
    expect(
      backupHint({
        file_name: "x.zip",
        valid: true,
        created_at: null,
        app_version: null,
        bytes: 10,
      }),
    ).toBe(" · app ? · 10 B");
    expect(backupHint({ file_name: "x.zip", valid: false, bytes: 0 })).toBe("cannot be read · 0 B");
  });
});
