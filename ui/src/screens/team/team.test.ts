import { describe, expect, it } from "vitest";
import { chooseActor } from "./accounts";
import { memberBody } from "./members";
import { UNREAD_NUMBER } from "../../api/money";

describe("team roster", () => {
  const users = [
    { id: 1, username: "ceo", role: "CEO", is_ceo: true, disabled: false },
    { id: 2, username: "pm", role: "Project Manager", disabled: false },
    { id: 3, username: "gone", role: "Designer", disabled: true },
  ];
  it("chooses the acting user", () => {
    expect(chooseActor(users, 2)).toBe(2);
    expect(chooseActor(users, 3)).toBe(1);
    expect(chooseActor(users.slice(1), null)).toBe(2);
    expect(chooseActor([], 5)).toBeNull();
  });
  const form = {
    display_name: " Rina ",
    designation: " Cutter ",
    band: "B1",
    salary: "",
    currency: "BDT",
    joined_date: "",
    designer_assignable: false,
    designs_count: "",
    user_id: null,
    status: "active",
  };
  it("sends no salary fields while pay is hidden", () => {
    const body = memberBody({ ...form, salary: "25000" }, false, 2);
    expect(body).not.toHaveProperty("salary_minor");
    expect(body).not.toHaveProperty("currency");
    expect(body).toMatchObject({
      display_name: "Rina",
      designation: "Cutter",
      joined_date: null,
      designs_count: 0,
      actor_id: 2,
    });
  });
  it("sends null salary and currency for a cleared salary, minor units otherwise", () => {
    expect(memberBody(form, true, null)).toMatchObject({ salary_minor: null, currency: null });
    expect(memberBody(form, true, null)).not.toHaveProperty("actor_id");
    expect(memberBody({ ...form, salary: "25000.5" }, true, 1)).toMatchObject({
      salary_minor: 2500050,
      currency: "BDT",
    });
  });
  // A designs count the reader refuses is never sent as 0.
  it.each([
    ["1e3", "Designs is not a number: 1e3"],
    ["x", "Designs is not a number: x"],
    [UNREAD_NUMBER, "Designs is not a number"],
    ["-2", "Designs cannot be negative: -2"],
  ])("stops at designs %j", (designs_count, refusal) =>
    expect(() => memberBody({ ...form, designs_count }, false, 2)).toThrow(refusal),
  );
  it("stops at a salary that is no amount rather than clearing it", () => {
    expect(() => memberBody({ ...form, salary: "25,00" }, true, 1)).toThrow(
      "Salary is not a number: 25,00",
    );
  });
});
