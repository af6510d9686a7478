import { describe, expect, it } from "vitest";
import {
  activeSeasonOf,
  categoryMix,
  duePostsText,
  mixFigure,
  seasonSentence,
} from "./dashboardModel";

describe("the category mix", () => {
  const categories = [
    { id: 1, name: "Men's", parent_id: null, share_pct: 40, archived: false },
    { id: 2, name: "Women's", parent_id: null, share_pct: 40, archived: false },
    { id: 3, name: "Kids", share_pct: 20 },
    { id: 4, name: "Panjabi", parent_id: 1, share_pct: 60, archived: false },
    { id: 5, name: "Old", parent_id: null, share_pct: 10, archived: true },
  ];
  it("shows the stored top-level categories in use, else a dash, never a mix not stored", () => {
    const text = categoryMix(categories);
    expect(text).toBe("Men's 40% · Women's 40% · Kids 20%");
    expect(mixFigure(text)).toBe(text);
    expect(mixFigure(categoryMix([]))).toBe("—");
    expect(mixFigure(categoryMix(categories.filter((one) => one.archived)))).toBe("—");
  });
});

describe("the due posts", () => {
  it("lists each post by its date part, overdue ones marked", () => {
    expect(
      duePostsText([
        { day_name: "Pohela Falgun", scheduled_for: "2027-03-14 10:00:00", due: "today" },
        { day_name: "Ekushey", scheduled_for: "2027-02-21T09:00:00Z", due: "overdue" },
      ]),
    ).toBe(
      "Pohela Falgun — scheduled 2027-03-14; Ekushey — scheduled 2027-02-21 (overdue). Post each one on the platform, then mark it posted.",
    );
  });
});

describe("the season card", () => {
  it.each([
    [[], null, "Create a season to start"],
    [
      [
        { id: 1, name: "Winter", status: "archived" },
        { id: 2, name: "Eid", status: "active", showroom_date: "2027-01-10" },
      ],
      "Eid",
      "Showroom 2027-01-10",
    ],
    [[{ id: 3, name: "Eid", status: "active" }], "Eid", "Showroom date not set"],
  ])("%#", (seasons, name, sentence) => {
    const season = activeSeasonOf(seasons);
    expect(season?.name ?? null).toBe(name);
    expect(seasonSentence(season)).toBe(sentence);
  });
});
