// "Roster": salary bands, the people on the roster with their probation, and
// the CEO's pay-visibility grants for Project Managers.
import * as peopleApi from "../../api/people";
import { useEffect, useEffectEvent, useState } from "react";
import { attempt, useStatusAction } from "../../shell/request";
import { userLabel } from "../../shell/acting";
import { amountOrNull, formatMoney } from "../../shell/money";
import type { Band, Grant, Member, UserRecord } from "../../shell/replies";
import { listOf } from "../../shell/seasons";
import { emptyMember, formFromMember, memberBody, type MemberForm } from "./members";

interface RosterProps {
  users: UserRecord[];
  actor: number | null;
  actingUser: UserRecord | null;
  canRoster: boolean;
}

export function RosterCard({ users, actor, actingUser, canRoster }: RosterProps) {
  const [bands, setBands] = useState<Band[]>([]);
  const [members, setMembers] = useState<Member[]>([]);
  const [payVisible, setPayVisible] = useState(true);
  const [grants, setGrants] = useState<Grant[]>([]);
  const [bandName, setBandName] = useState("");
  const [bandFigure, setBandFigure] = useState("");
  const [bandCurrency, setBandCurrency] = useState("BDT");
  const [form, setForm] = useState<MemberForm>(emptyMember);
  const [editing, setEditing] = useState<number | null>(null);
  const { busy, status, setStatus, run } = useStatusAction(() => load());

  const load = async () => {
    const read = await attempt(() =>
      Promise.all([
        peopleApi.teamRoleBands(),
        peopleApi.teamMembers(actor),
        peopleApi.teamPayGrants(),
      ]),
    );
    if (!read.ok) return setStatus(`⚠ ${read.message}`);
    const [bandReply, memberReply, grantReply] = read.value;
    setBands(listOf(bandReply, "role_bands"));
    setMembers(listOf(memberReply, "members"));
    setPayVisible(memberReply?.pay_visible !== false);
    setGrants(listOf(grantReply, "grants"));
  };

  const readRoster = useEffectEvent(() => {
    void load();
  });
  useEffect(() => readRoster(), [actor]);

  const addBand = () =>
    run(
      () =>
        peopleApi.createTeamRoleBand(
          {
            name: bandName.trim(),
            salary_minor: amountOrNull(bandFigure),
            currency: bandCurrency || null,
          },
          actor,
        ),
      "Salary band added ✓",
      () => {
        setBandName("");
        setBandFigure("");
        setBandCurrency("BDT");
      },
    );

  const saveMember = () => {
    const body = memberBody(form, payVisible, actor);
    const reset = () => {
      setForm(emptyMember);
      setEditing(null);
    };
    if (editing !== null)
      return run(() => peopleApi.updateTeamMember(editing, body), "Roster entry saved ✓", reset);
    return run(() => peopleApi.createTeamMember(body), "Added to the roster ✓", reset);
  };

  const loginOf = (member: Member) => {
    if (member.user_id === null || member.user_id === undefined) return "—";
    return users.find((user) => user.id === member.user_id)?.username ?? `#${member.user_id}`;
  };

  const pmGrants = grants.filter((grant) => grant.role === "Project Manager");
  const showGrants = Boolean(actingUser?.is_ceo) && pmGrants.length > 0;
  const memberReady =
    !busy && form.display_name.trim() !== "" && form.designation.trim() !== "" && form.band !== "";

  return (
    <div className="card">
      <h3>Roster</h3>
      <p className="hint">
        The HR record — separate from logins above. A designation cannot be saved without a salary
        band; joining date starts a 90-day probation the core counts for you.
      </p>

      <h4>Salary bands</h4>
      {bands.length === 0 ? (
        <p className="hint">
          No salary bands yet. Add your first band below — the band table starts empty on purpose:
          your payroll figures are yours, so the app ships the mechanism, never sample numbers.
        </p>
      ) : (
        <table className="lab-table">
          <thead>
            <tr>
              <th>Band</th>
              <th>Monthly figure</th>
            </tr>
          </thead>
          <tbody>
            {bands.map((band) => (
              <tr key={band.id}>
                <td>{band.name}</td>
                <td>{formatMoney(band.salary_minor, band.currency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {canRoster && (
        <div className="row3">
          <div className="field">
            <label htmlFor="band-name">Band name</label>
            <input
              id="band-name"
              value={bandName}
              onChange={(event) => setBandName(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="band-figure">Monthly figure</label>
            <input
              id="band-figure"
              type="number"
              value={bandFigure}
              onChange={(event) => setBandFigure(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="band-currency">Currency</label>
            <input
              id="band-currency"
              value={bandCurrency}
              onChange={(event) => setBandCurrency(event.target.value)}
            />
          </div>
          <button
            className="btn"
            disabled={busy || bandName.trim() === "" || bandFigure === ""}
            onClick={() => void addBand()}
          >
            Add band
          </button>
        </div>
      )}

      <h4>People</h4>
      {!payVisible && (
        <p className="hint">
          Salaries are hidden for your account. The CEO always sees them; a Project Manager sees
          them only when the CEO grants it below.
        </p>
      )}
      {members.length === 0 ? (
        <p className="hint">Nobody on the roster yet.</p>
      ) : (
        <table className="lab-table roster">
          <thead>
            <tr>
              <th>Name</th>
              <th>Designation</th>
              <th>Band</th>
              <th>Salary / month</th>
              <th>Joined</th>
              <th>Probation ends</th>
              <th>Designer?</th>
              <th>Designs</th>
              <th>Login</th>
              <th>Status</th>
              {canRoster && <th />}
            </tr>
          </thead>
          <tbody>
            {members.map((member) => (
              <tr key={member.id} data-member={member.display_name}>
                <td>{member.display_name}</td>
                <td>{member.designation}</td>
                <td>{member.band}</td>
                <td>{payVisible ? formatMoney(member.salary_minor, member.currency) : "Hidden"}</td>
                <td>{member.joined_date || "—"}</td>
                <td>{member.probation_ends || "—"}</td>
                <td>{member.designer_assignable ? "Yes" : "No"}</td>
                <td>{member.designs_count}</td>
                <td>{loginOf(member)}</td>
                <td>{member.status === "left" ? "Left" : "Active"}</td>
                {canRoster && (
                  <td>
                    <button
                      className="btn small ghost"
                      onClick={() => {
                        setForm(formFromMember(member));
                        setEditing(member.id);
                      }}
                    >
                      Edit
                    </button>
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}

      {canRoster && (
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
              <select
                id="member-band"
                value={form.band}
                onChange={(event) => setForm({ ...form, band: event.target.value })}
              >
                <option value="">— pick a band —</option>
                {bands.map((band) => (
                  <option key={band.id} value={band.name}>
                    {band.name}
                  </option>
                ))}
              </select>
            </div>
            <div className="field">
              <label htmlFor="member-salary">
                Salary / month{payVisible ? "" : " (hidden for you)"}
              </label>
              <input
                id="member-salary"
                type="number"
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
              <select
                id="member-login"
                value={form.user_id === null ? "" : String(form.user_id)}
                onChange={(event) =>
                  setForm({
                    ...form,
                    user_id: event.target.value === "" ? null : Number(event.target.value),
                  })
                }
              >
                <option value="">— none —</option>
                {users.map((user) => (
                  <option key={user.id} value={String(user.id)}>
                    {userLabel(user)}
                  </option>
                ))}
              </select>
            </div>
            <div className="field">
              <label htmlFor="member-designs">Designs</label>
              <input
                id="member-designs"
                type="number"
                value={form.designs_count}
                onChange={(event) => setForm({ ...form, designs_count: event.target.value })}
              />
            </div>
            {editing !== null && (
              <div className="field">
                <label htmlFor="member-status">Status</label>
                <select
                  id="member-status"
                  value={form.status}
                  onChange={(event) => setForm({ ...form, status: event.target.value })}
                >
                  <option value="active">Active</option>
                  <option value="left">Left</option>
                </select>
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
      )}

      {showGrants && (
        <div className="grants">
          <h4>Pay visibility</h4>
          <p className="hint">
            You always see salaries. Grant a Project Manager sight of them only if they run payroll
            with you — the grant is yours alone to give or take back.
          </p>
          {pmGrants.map((grant) => (
            <label key={grant.user_id} className="check">
              <input
                type="checkbox"
                checked={grant.pay_visible}
                disabled={busy}
                onChange={(event) => {
                  const visible = event.target.checked;
                  void run(
                    () => peopleApi.setTeamPayVisibility(grant.user_id, visible, actor),
                    visible
                      ? `${grant.username} can now see salaries ✓`
                      : `${grant.username} can no longer see salaries ✓`,
                  );
                }}
              />{" "}
              {grant.username} (Project Manager) can see salaries
            </label>
          ))}
        </div>
      )}
      {status && <div className="status-line">{status}</div>}
    </div>
  );
}
