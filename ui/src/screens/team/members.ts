// The roster's member form: its empty state, the form of a stored entry, and
// the body a save sends.
import { joinActor, type Acting } from "../../api/client";
import type { MemberBody } from "../../api/people";
import { amountText, countField, moneyField, WHOLE_BOUND } from "../../api/money";
import type { Member } from "../../api/replies";

export interface MemberForm {
  display_name: string;
  designation: string;
  band: string;
  salary: string;
  currency: string;
  joined_date: string;
  designer_assignable: boolean;
  designs_count: string;
  user_id: number | null;
  status: string;
}

export const emptyMember: MemberForm = {
  display_name: "",
  designation: "",
  band: "",
  salary: "",
  currency: "BDT",
  joined_date: "",
  designer_assignable: false,
  designs_count: "0",
  user_id: null,
  status: "active",
};

export function memberBody(
  form: MemberForm,
  payVisible: boolean,
  actor: number | null,
): Acting<MemberBody> {
  const designs = countField(form.designs_count, "Designs", WHOLE_BOUND) ?? 0;
  const body: MemberBody = {
    display_name: form.display_name.trim(),
    designation: form.designation.trim(),
    band: form.band,
    joined_date: form.joined_date || null,
    designer_assignable: form.designer_assignable,
    designs_count: designs,
    user_id: form.user_id,
    status: form.status,
  };
  if (payVisible) {
    const salary = moneyField(form.salary, "Salary");
    body.salary_minor = salary;
    body.currency = salary === null ? null : form.currency || null;
  }
  return joinActor(body, actor);
}

export function formFromMember(member: Member): MemberForm {
  return {
    display_name: member.display_name,
    designation: member.designation,
    band: member.band ?? "",
    salary: amountText(member.salary_minor),
    currency: member.currency || "BDT",
    joined_date: member.joined_date || "",
    designer_assignable: Boolean(member.designer_assignable),
    designs_count: String(member.designs_count ?? 0),
    user_id: member.user_id ?? null,
    status: member.status || "active",
  };
}
