import { describe, expect, it } from "vitest";
import type { SocialCalendar, SocialDay, SocialPost } from "../../api/social";
import type { Job } from "../../api/replies";
import { finishedDesigns } from "../../shell/designJobs";
import {
  afterSave,
  designLabel,
  draftBody,
  dueNotice,
  editorKey,
  generationUnderWay,
  hasUnsavedWords,
  newDayProblem,
  otherYear,
  postedLine,
  securedLine,
  shownEditor,
  statusTag,
  typed,
} from "./socialModel";

const post = (fields: Partial<SocialPost> = {}): SocialPost => ({
  id: 7,
  day_id: 3,
  year: 2030,
  idea: null,
  idea_seed: "",
  text: "",
  image_asset_id: null,
  image: null,
  gen_job_id: null,
  gen_state: null,
  gen_error: null,
  status: "idea",
  scheduled_for: null,
  platform_label: null,
  seven_day_warning: false,
  due: null,
  approved_by_user_id: null,
  approved_at: null,
  posted_at: null,
  posted_by_user_id: null,
  created_at: null,
  updated_at: null,
  ...fields,
});

const day = (fields: Partial<SocialPost> = {}, date: string | null = "2030-02-14"): SocialDay => ({
  id: 3,
  key: "valentines",
  name: "Valentine's Day",
  month: 2,
  day: 14,
  date_note: null,
  idea_seed: "",
  custom: false,
  custom_date: null,
  prompt: null,
  date,
  date_display: "14 Feb",
  sort_key: 214,
  post: post(fields),
});

const calendar = (...posts: Partial<SocialPost>[]): SocialCalendar => ({
  days: posts.map((fields) => day(fields)),
  due_posts: [],
  today: "2030-01-01",
  year: 2030,
});

describe("status tags", () => {
  it.each([
    ["idea", "IDEA"],
    ["draft", "DRAFT"],
    ["approved", "APPROVED"],
    ["scheduled", "SCHEDULED"],
    ["posted", "POSTED"],
    ["archived", "IDEA"],
    ["", "IDEA"],
  ])("%s reads %s", (status, tag) => expect(statusTag(post({ status }))).toBe(tag));

  it("a day without a post reads IDEA", () => {
    expect(statusTag(null)).toBe("IDEA");
    expect(statusTag(undefined)).toBe("IDEA");
  });
});

describe("what a day's card shows and when Approve may act", () => {
  const stored = day({ status: "draft", idea: "Roses", text: "Saved words", platform_label: null });

  it("an untouched card shows the stored post and plans the day's own date", () => {
    expect(shownEditor({}, 2030, stored)).toEqual({
      idea: "Roses",
      text: "Saved words",
      platform_label: "",
      sched: "2030-02-14",
      dirty: false,
    });
  });

  it.each([
    [
      "a planned date-time is cut to its date",
      { scheduled_for: "2030-02-01T09:30:00Z" },
      "2030-02-01",
    ],
    ["the day's own date without one", { scheduled_for: null }, "2030-02-14"],
  ])("%s", (_name, fields, sched) => expect(shownEditor({}, 2030, day(fields)).sched).toBe(sched));

  it("a day without a date in the year and no plan leaves the date empty", () => {
    expect(shownEditor({}, 2030, day({}, null)).sched).toBe("");
  });

  it("what was typed for one year's post is not shown on another year's", () => {
    const edits = { [editorKey(2030, 3)]: typed(shownEditor({}, 2030, stored), "text", "New") };
    expect(shownEditor(edits, 2030, stored).text).toBe("New");
    expect(shownEditor(edits, 2031, stored).text).toBe("Saved words");
  });

  it("the fields not typed into follow the stored post: new words show beside a typed date", () => {
    const key = editorKey(2030, 3);
    const edits = { [key]: typed(shownEditor({}, 2030, stored), "sched", "2030-02-01") };
    const arrived = day({
      status: "draft",
      idea: "Roses",
      text: "New words",
      platform_label: null,
    });
    const shown = shownEditor(edits, 2030, arrived);
    expect([shown.text, shown.sched]).toEqual(["New words", "2030-02-01"]);
    expect(hasUnsavedWords(shown, arrived)).toBe(false);
    const words = { [key]: typed(edits[key], "text", "Mine") };
    expect(shownEditor(words, 2030, arrived).text).toBe("Mine");
  });

  it.each([
    ["nothing typed", null, null, false],
    ["the text changed", "text", "Other words", true],
    ["the idea changed", "idea", "Lilies", true],
    ["the platform note changed", "platform_label", "FB page", true],
    ["only the planned date changed", "sched", "2030-02-01", false],
    ["typed back to the stored words", "text", "Saved words", false],
  ] as const)("%s: unsaved words %s", (_name, field, value, unsaved) => {
    const shown = shownEditor({}, 2030, stored);
    const editor = field === null ? shown : typed(shown, field, value!);
    expect(hasUnsavedWords(editor, stored)).toBe(unsaved);
  });

  it("a save lets the card follow the stored post again, unless more was typed meanwhile", () => {
    const key = editorKey(2030, 3);
    const other = editorKey(2030, 4);
    const sent = typed(shownEditor({}, 2030, stored), "text", "New words");
    const kept = { [other]: sent };
    expect(afterSave({ [key]: sent, ...kept }, key, sent)).toEqual(kept);
    const more = typed(sent, "text", "New words and more");
    expect(afterSave({ [key]: more, ...kept }, key, sent)).toEqual({ [key]: more, ...kept });
    // A change of the planned date alone is not a word the save missed.
    expect(afterSave({ [key]: typed(sent, "sched", "2030-02-01") }, key, sent)).toEqual({});
  });

  it("a save sends the three texts, an empty platform note as none", () => {
    const editor = typed(shownEditor({}, 2030, stored), "idea", "");
    expect(draftBody(editor)).toEqual({ idea: "", text: "Saved words", platform_label: null });
    expect(draftBody(typed(editor, "platform_label", "IG")).platform_label).toBe("IG");
  });
});

describe("the calendar's lines", () => {
  it("only scheduled and posted posts count as secured", () => {
    const shown = calendar(
      { status: "idea" },
      { status: "draft" },
      { status: "approved" },
      { status: "scheduled" },
      { status: "posted" },
    );
    expect(securedLine(shown)).toBe("2 / 5 days secured");
  });

  it.each([
    [["queued"], true],
    [["running", null], true],
    [["done", "failed", null], false],
    [[], false],
  ])("generation states %j: re-read %s", (states, underWay) =>
    expect(generationUnderWay(calendar(...states.map((gen_state) => ({ gen_state }))))).toBe(
      underWay,
    ),
  );

  it("no calendar yet is no generation", () => expect(generationUnderWay(undefined)).toBe(false));

  it.each([
    [
      { due: "overdue", scheduled_for: "2030-02-01 10:00:00", seven_day_warning: true },
      { text: "Overdue — scheduled for 2030-02-01 and not yet marked posted.", danger: true },
    ],
    [
      { due: "due_today", seven_day_warning: true },
      { text: "Due today — post it on the platform, then mark it posted below.", danger: false },
    ],
    [{ seven_day_warning: true, status: "approved" }, { danger: false }],
    [{ seven_day_warning: true, status: "posted" }, null],
    [{ status: "scheduled" }, null],
  ])("notice of %j", (fields, notice) => {
    const shown = dueNotice(post(fields));
    if (notice === null) expect(shown).toBeNull();
    else expect(shown).toMatchObject(notice);
  });

  it("the seven-day notice keeps its words", () =>
    expect(dueNotice(post({ seven_day_warning: true }))?.text).toMatch(
      /^⚠ Inside the 7-day house rule — .* a late post is better than none\.$/,
    ));

  it.each([
    ["2030-03-02 08:15:00", "Marked posted on 2030-03-02 — this is the record"],
    [null, "Marked posted — this is the record"],
  ])("posted at %s", (posted_at, start) =>
    expect(postedLine(post({ status: "posted", posted_at }))).toMatch(new RegExp(`^${start}`)),
  );
});

describe("designs a post may take", () => {
  const job = (id: number, kind: string, status: string, result: Job["result"] = null): Job => ({
    id,
    kind,
    core: "LMR·D1",
    payload: null,
    status,
    result,
    created_at: "",
  });

  it("only finished design jobs are offered", () => {
    const jobs = [job(1, "design", "done"), job(2, "design", "running"), job(3, "copy", "done")];
    expect(finishedDesigns(jobs).map((one) => one.id)).toEqual([1]);
  });

  it.each([
    [{ output: "/ws/generations/a.png" }, "Design #4 — /ws/generations/a.png"],
    [{ output: "" }, "Design #4"],
    [{ output: 12 }, "Design #4"],
    [null, "Design #4"],
  ])("a design with result %j reads %s", (result, label) =>
    expect(designLabel(job(4, "design", "done", result))).toBe(label),
  );
});

describe("a new day before it is sent", () => {
  it.each([
    ["", "2030-05-01", "Name the special day first."],
    ["   ", "", "Name the special day first."],
    ["Anniversary", "", "Pick the day's date first."],
    ["Anniversary", "2030-05-01", null],
  ])("name %j, date %j", (name, date, problem) => expect(newDayProblem(name, date)).toBe(problem));

  it.each([
    ["2031-05-01", 2030, 2031],
    ["2030-05-01", 2030, null],
    ["", 2030, null],
  ])("dated %s while %i is shown: switch to %s", (date, shown, year) =>
    expect(otherYear(date, shown)).toBe(year),
  );
});
