// The roster entry being added or edited.
import { userLabel } from "../../shell/acting";
import type { UserRecord } from "../../api/replies";
import { emptyMember } from "./members";
import type { Roster } from "./useRoster";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

export function MemberFormCard({ roster, users }: { roster: Roster; users: UserRecord[] }) {
  const { bands, payVisible, form, setForm, editing, setEditing, busy, saveMember } = roster;
  const memberReady =
    !busy && form.display_name.trim() !== "" && form.designation.trim() !== "" && form.band !== "";
  return (
    <div className="member-form">
      <h4>{editing !== null ? "Edit roster entry" : "Add to the roster"}</h4>
      <div className="row3">
        <div className="field">
          <label htmlFor="member-name">Name</label>
          <input
            id="member-name"
            value={form.display_name}
            onChange={(event) => setForm({ ...form, display_name: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="member-designation">Designation</label>
          <input
            id="member-designation"
            value={form.designation}
            onChange={(event) => setForm({ ...form, designation: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="member-band">Salary band</label>
          <ChoiceSelect
            id="member-band"
            value={form.band}
            onChange={(band) => setForm({ ...form, band })}
            choices={bands.map((band) => band.name)}
          >
            <option value="">— pick a band —</option>
          </ChoiceSelect>
        </div>
        <div className="field">
          <label htmlFor="member-salary">
            Salary / month{payVisible ? "" : " (hidden for you)"}
          </label>
          <input
            id="member-salary"
            inputMode="decimal"
            disabled={!payVisible}
            value={form.salary}
            onChange={(event) => setForm({ ...form, salary: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="member-currency">Currency</label>
          <input
            id="member-currency"
            disabled={!payVisible}
            value={form.currency}
            onChange={(event) => setForm({ ...form, currency: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="member-joined">Joining date</label>
          <input
            id="member-joined"
            type="date"
            value={form.joined_date}
            onChange={(event) => setForm({ ...form, joined_date: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="member-login">Login (optional)</label>
          <ChoiceSelect
            id="member-login"
            value={form.user_id === null ? "" : String(form.user_id)}
            onChange={(id) => setForm({ ...form, user_id: id === "" ? null : Number(id) })}
            choices={users.map((user) => [String(user.id), userLabel(user)])}
          >
            <option value="">— none —</option>
          </ChoiceSelect>
        </div>
        <div className="field">
          <label htmlFor="member-designs">Designs</label>
          <NumberBox
            id="member-designs"
            value={form.designs_count}
            onText={(designs_count) => setForm({ ...form, designs_count })}
          />
        </div>
        {editing !== null && (
          <div className="field">
            <label htmlFor="member-status">Status</label>
            <ChoiceSelect
              id="member-status"
              value={form.status}
              onChange={(status) => setForm({ ...form, status })}
              choices={[
                ["active", "Active"],
                ["left", "Left"],
              ]}
            />
          </div>
        )}
      </div>
      <label className="check">
        <input
          type="checkbox"
          checked={form.designer_assignable}
          onChange={(event) => setForm({ ...form, designer_assignable: event.target.checked })}
        />{" "}
        Can be assigned designs
      </label>
      <div className="actions">
        <button className="btn olive" disabled={!memberReady} onClick={() => void saveMember()}>
          {editing !== null ? "Save entry" : "Add person"}
        </button>
        {editing !== null && (
          <button
            className="btn ghost"
            onClick={() => {
              setForm(emptyMember);
              setEditing(null);
            }}
          >
            Cancel edit
          </button>
        )}
      </div>
      {bands.length === 0 && (
        <p className="hint">
          Add a salary band above first — a designation cannot be saved without one.
        </p>
      )}
    </div>
  );
}
