// The size guide: graded measurement templates, edited as new versions.
import * as seasonsApi from "../api/seasons";
import { useEffect, useEffectEvent, useMemo, useState, type FormEvent } from "react";
import { attempt, useAction } from "../shell/request";
import {
  ActingUserPanel,
  useActingUser,
  usePermissions,
  useUsers,
  type Permissions,
} from "../shell/acting";
import type { SizeChartBody } from "../api/seasons";
import { readDecimal } from "../shell/format";
import { readMeasurement } from "../shell/measurementText";
import type { Cell, PomRow, SizeChart, UserRecord } from "../shell/replies";
import { listOf } from "../shell/seasons";

interface Draft {
  name: string;
  unit: string;
  sizes: string;
  poms: PomRow[];
  ratios: Record<string, string>;
}

export function splitSizes(text: string): string[] {
  return text
    .split(",")
    .map((size) => size.trim())
    .filter((size) => size !== "");
}

function cellText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

// A size's value from `values`, else from the older `vals` at the size's place.
function storedValue(row: PomRow, sizes: string[], size: string): unknown {
  if (row.values && size in row.values) return row.values[size];
  const index = sizes.indexOf(size);
  return Array.isArray(row.vals) && index >= 0 ? row.vals[index] : undefined;
}

export function rowValue(row: PomRow, sizes: string[], size: string): string {
  return cellText(storedValue(row, sizes, size));
}

// The rows as sent: blank rows dropped, values rebuilt per size, `vals` gone.
export type { PomRow };
export function rowsForSave(rows: PomRow[], originalSizes: string[], sizes: string[]): PomRow[] {
  return rows
    .filter((row) => cellText(row.name).trim() !== "" || cellText(row.code).trim() !== "")
    .map((row) => {
      const { vals: _old, ...rest } = row;
      void _old;
      const values: Record<string, Cell> = {};
      for (const size of sizes) {
        // A number as loaded stays one, even where its text ("1e-7") is no plain decimal.
        const stored = storedValue(row, originalSizes, size);
        const text = cellText(stored);
        if (text.trim() === "") continue;
        values[size] =
          typeof stored === "number" && Number.isFinite(stored)
            ? stored
            : (readDecimal(text) ?? text);
      }
      return { ...rest, values };
    });
}

// The cells a save would send as a text that is no measurement at all (a
// fraction such as "27 1/2" is one): "{row}, size {size}: “{text}”", or
// "{row}, grade: …", the row named by its name, else its code, else its place.
export function cellsWithoutNumber(
  rows: PomRow[],
  originalSizes: string[],
  sizes: string[],
): string[] {
  const out: string[] = [];
  const refused = (typed: unknown) => {
    const text = cellText(typed);
    return typeof typed !== "number" && text.trim() !== "" && readMeasurement(text) === null;
  };
  rows.forEach((row, index) => {
    if (cellText(row.name).trim() === "" && cellText(row.code).trim() === "") return;
    const label = cellText(row.name).trim() || cellText(row.code).trim() || `row ${index + 1}`;
    if (refused(row.grade)) out.push(`${label}, grade: “${cellText(row.grade)}”`);
    for (const size of sizes) {
      const stored = storedValue(row, originalSizes, size);
      if (refused(stored)) out.push(`${label}, size ${size}: “${cellText(stored)}”`);
    }
  });
  return out;
}

// The row with one cell typed: every value it holds stays (those of sizes no
// longer listed too), older `vals` move into `values` by the chart's sizes.
export function withCell(row: PomRow, chartSizes: string[], size: string, text: string): PomRow {
  const values: Record<string, Cell> = { ...(row.values ?? {}) };
  chartSizes.forEach((known) => {
    if (known in values) return;
    const value = rowValue(row, chartSizes, known);
    if (value !== "") values[known] = value;
  });
  values[size] = text;
  const { vals: _vals, ...rest } = row;
  void _vals;
  return { ...rest, values };
}

export function ratiosForSave(
  ratios: Record<string, string>,
  sizes: string[],
): Record<string, number> {
  const out: Record<string, number> = {};
  for (const size of sizes) {
    const ratio = readDecimal(ratios[size] ?? "");
    if (ratio !== null) out[size] = ratio;
  }
  return out;
}

export interface NewChartForm {
  name: string;
  unit: string;
  sizes: string;
  guide: string;
}

// The body of a new chart, or null when the form sends nothing: while a request
// is in flight (Enter submits the form even then), with a blank name or with no sizes.
export function newChartBody(form: NewChartForm, busy: boolean): SizeChartBody | null {
  const sizes = splitSizes(form.sizes);
  if (busy || form.name.trim() === "" || sizes.length === 0) return null;
  const body: SizeChartBody = {
    name: form.name.trim(),
    unit: form.unit,
    sizes,
    poms: [],
    ratios: {},
  };
  if (form.guide.trim() !== "") body.guide_name = form.guide.trim();
  return body;
}

export type ChartAccess = "edit" | "view" | "asking";

// Without an acting user's record the screen runs in workspace mode and edits;
// with one, the core's answer decides, and nothing is editable until it comes.
export function chartAccess(
  actingUser: UserRecord | null,
  answer: Permissions<"edit">,
): ChartAccess {
  if (!actingUser) return "edit";
  if (!answer.settled) return "asking";
  return answer.allowed.edit ? "edit" : "view";
}

const editProbe = { edit: ["size_charts", "edit"] } as const;

function draftOf(chart: SizeChart): Draft {
  return {
    name: chart.name,
    unit: chart.unit,
    sizes: chart.sizes.join(", "),
    poms: chart.poms.map((row) => ({ ...row, values: row.values ? { ...row.values } : undefined })),
    ratios: Object.fromEntries(
      Object.entries(chart.ratios ?? {}).map(([size, ratio]) => [size, String(ratio)]),
    ),
  };
}

function guideKey(chart: SizeChart): string {
  return chart.guide_id ?? "";
}

export function SizeChartsScreen() {
  const [users] = useUsers();
  const [actor, setActor] = useActingUser();
  const [charts, setCharts] = useState<SizeChart[]>([]);
  const [guide, setGuide] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);
  const [draft, setDraft] = useState<Draft | null>(null);
  const [newName, setNewName] = useState("");
  const [newUnit, setNewUnit] = useState("in");
  const [newSizes, setNewSizes] = useState("S, M, L, XL, XXL");
  const [newGuide, setNewGuide] = useState("");
  const { busy, error, setError, run } = useAction();
  const [notice, setNotice] = useState<string | null>(null);

  const actingUser = users.find((user) => user.id === actor) ?? null;
  const access = chartAccess(actingUser, usePermissions(actor, editProbe));
  const mayEdit = access === "edit";

  const loadCharts = async (archived = showArchived) => {
    const read = await attempt(() =>
      seasonsApi.sizeCharts(archived ? { include_archived: "1" } : {}),
    );
    if (read.ok) setCharts(listOf(read.value, "size_charts"));
    else setError(read.message);
  };

  const readCharts = useEffectEvent(() => {
    void loadCharts(showArchived);
  });
  useEffect(() => readCharts(), [showArchived]);

  const chart = charts.find((entry) => entry.id === selected) ?? null;
  const copyChartToDraft = useEffectEvent(() => {
    setDraft(chart ? draftOf(chart) : null);
  });
  useEffect(() => copyChartToDraft(), [selected, chart?.version]);

  const guides = useMemo(() => {
    const seen = new Map<string, string>();
    for (const entry of charts) {
      const key = guideKey(entry);
      if (!seen.has(key)) seen.set(key, entry.guide_name || key || "House charts");
    }
    return [...seen.entries()];
  }, [charts]);
  const listed = charts.filter((entry) => guide === "" || guideKey(entry) === guide);

  const draftSizes = draft ? splitSizes(draft.sizes) : [];

  const save = () =>
    run(async () => {
      if (!chart || !draft) return;
      const sizes = splitSizes(draft.sizes);
      if (sizes.length === 0) {
        setError("A size chart needs at least one size label.");
        return;
      }
      const unread = cellsWithoutNumber(draft.poms, chart.sizes, sizes);
      if (unread.length > 0) {
        setError(
          `Not a number, so nothing was saved: ${unread.join("; ")}. Type measurements as 27.5, 27 1/2 or 27½.`,
        );
        return;
      }
      const saved = await seasonsApi.updateSizeChart(
        chart.id,
        {
          name: draft.name,
          unit: draft.unit,
          sizes,
          poms: rowsForSave(draft.poms, chart.sizes, sizes),
          ratios: ratiosForSave(draft.ratios, sizes),
        },
        actor,
      );
      setNotice(
        `Saved — “${saved.name}” is now version ${saved.version}. Packs that already copied it keep the version they took.`,
      );
      await loadCharts();
    });

  const toggleArchive = () =>
    run(async () => {
      if (!chart) return;
      const archived = !chart.archived;
      await seasonsApi.updateSizeChart(chart.id, { archived }, actor);
      setNotice(
        archived
          ? `“${chart.name}” archived — it stays on record and packs that copied it are untouched.`
          : `“${chart.name}” is back in the guide.`,
      );
      await loadCharts();
    });

  const create = (event: FormEvent) => {
    event.preventDefault();
    const body = newChartBody(
      { name: newName, unit: newUnit, sizes: newSizes, guide: newGuide },
      busy,
    );
    if (body === null) return;
    void run(async () => {
      const created = await seasonsApi.createSizeChart(body, actor);
      setNotice(`Chart “${created.name}” created at version 1.`);
      setNewName("");
      setNewGuide("");
      await loadCharts();
      setSelected(created.id);
    });
  };

  const updateRow = (index: number, change: Partial<PomRow>) =>
    setDraft((current) =>
      current
        ? {
            ...current,
            poms: current.poms.map((row, i) => (i === index ? { ...row, ...change } : row)),
          }
        : current,
    );

  const setCell = (index: number, size: string, text: string) => {
    if (!draft || !chart) return;
    setDraft({
      ...draft,
      poms: draft.poms.map((old, i) =>
        i === index ? withCell(old, chart.sizes, size, text) : old,
      ),
    });
  };

  const actingName = actingUser?.username ?? "";
  const actingRole = actingUser?.role ?? "";

  return (
    <div>
      <div className="page-head">
        <h2>Size Charts</h2>
        <p>
          Your size guide: the graded measurement templates tech packs copy their points of measure
          from. Every chart keeps the name of the guide it came from — the LX guide is the primary
          reference, and other guides fill its gaps. Edits save as a new chart version; packs
          already made keep the version they copied.
        </p>
      </div>
      <ActingUserPanel
        users={users}
        actor={actor}
        onChoose={setActor}
        signedInSentence="."
        emptyHint="No workspace users yet — actions run in workspace mode. Create users in Team & Hiring to name an actor."
      />
      {access === "view" && (
        <div className="banner">
          You are viewing as {actingName} ({actingRole}). The size guide is kept by the CEO and the
          Project Manager — the {actingRole} can view every chart but not change it, and the core
          refuses chart writes from this role on every route.
        </div>
      )}
      {error && <div className="error">{error}</div>}
      {notice && <div className="banner">{notice}</div>}

      <div className="card">
        <div className="row2">
          <div className="field">
            <label htmlFor="chart-guide">Guide</label>
            <select
              id="chart-guide"
              value={guide}
              onChange={(event) => setGuide(event.target.value)}
            >
              <option value="">All guides</option>
              {guides.map(([key, label]) => (
                <option key={`guide-${key}`} value={key}>
                  {label}
                </option>
              ))}
            </select>
          </div>
          <div className="field">
            <label htmlFor="chart-archived">Archived charts</label>
            <select
              id="chart-archived"
              value={showArchived ? "shown" : "hidden"}
              onChange={(event) => setShowArchived(event.target.value === "shown")}
            >
              <option value="hidden">Hidden</option>
              <option value="shown">Shown</option>
            </select>
          </div>
        </div>
        {listed.length === 0 ? (
          <p className="hint">
            No size charts yet. Create your house chart below — charts saved here are the templates
            the Tech Pack Lab copies from.
          </p>
        ) : (
          <div className="chart-list">
            {listed.map((entry) => (
              <button
                key={entry.id}
                className={`chart-row${entry.id === selected ? " selected" : ""}`}
                onClick={() => setSelected(entry.id)}
              >
                <span className="chart-name">{entry.name}</span>
                <span className="hint">
                  {entry.guide_name || "House chart"}
                  {entry.country ? ` · ${entry.country}` : ""} · {entry.sizes.join(", ")} ·{" "}
                  {entry.unit}
                </span>
                <span className={`pill${entry.id === selected ? " active" : ""}`}>
                  v{entry.version}
                </span>
                {Boolean(entry.archived) && <span className="pill">archived</span>}
              </button>
            ))}
          </div>
        )}
      </div>

      {chart && draft && (
        <div className="card chart-editor">
          <h3>
            {chart.name} — version {chart.version}
          </h3>
          <div className="row2">
            <div className="field">
              <label htmlFor="chart-name">Chart name</label>
              <input
                id="chart-name"
                disabled={!mayEdit}
                value={draft.name}
                onChange={(event) => setDraft({ ...draft, name: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="chart-unit">Unit</label>
              <select
                id="chart-unit"
                disabled={!mayEdit}
                value={draft.unit}
                onChange={(event) => setDraft({ ...draft, unit: event.target.value })}
              >
                <option value="in">inches</option>
                <option value="cm">cm</option>
              </select>
            </div>
          </div>
          <div className="field">
            <label htmlFor="chart-sizes">Sizes (in order, comma separated)</label>
            <input
              id="chart-sizes"
              disabled={!mayEdit}
              value={draft.sizes}
              onChange={(event) => setDraft({ ...draft, sizes: event.target.value })}
            />
          </div>
          {draft.poms.length === 0 ? (
            <p className="hint">
              No measurement rows yet{mayEdit ? " — add the first one below." : "."}
            </p>
          ) : (
            <table className="lab-table">
              <thead>
                <tr>
                  <th>Code</th>
                  <th>Point of measure</th>
                  <th>Method</th>
                  <th>Grade</th>
                  {draftSizes.map((size) => (
                    <th key={size}>{size}</th>
                  ))}
                  {mayEdit && <th />}
                </tr>
              </thead>
              <tbody>
                {draft.poms.map((row, index) => (
                  <tr key={index}>
                    {(["code", "name", "method", "grade"] as const).map((field) => (
                      <td key={field}>
                        <input
                          aria-label={`${field} ${index + 1}`}
                          disabled={!mayEdit}
                          value={cellText(row[field])}
                          onChange={(event) => updateRow(index, { [field]: event.target.value })}
                        />
                      </td>
                    ))}
                    {draftSizes.map((size) => (
                      <td key={size}>
                        <input
                          aria-label={`${size} ${index + 1}`}
                          disabled={!mayEdit}
                          value={rowValue(row, chart.sizes, size)}
                          onChange={(event) => setCell(index, size, event.target.value)}
                        />
                      </td>
                    ))}
                    {mayEdit && (
                      <td>
                        <button
                          className="btn small ghost"
                          onClick={() =>
                            setDraft({ ...draft, poms: draft.poms.filter((_, i) => i !== index) })
                          }
                        >
                          Remove
                        </button>
                      </td>
                    )}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {mayEdit && (
            <button
              className="btn small ghost"
              onClick={() =>
                setDraft({
                  ...draft,
                  poms: [...draft.poms, { code: "", name: "", method: "", grade: "" }],
                })
              }
            >
              Add measurement row
            </button>
          )}
          <div className="field">
            <label>Production ratio per size</label>
            {draftSizes.length === 0 ? (
              <p className="hint">Set the size list first.</p>
            ) : (
              <div className="ratio-row">
                {draftSizes.map((size) => (
                  <label key={size} className="ratio">
                    {size}
                    <input
                      type="number"
                      min={0}
                      aria-label={`Ratio ${size}`}
                      disabled={!mayEdit}
                      value={draft.ratios[size] ?? ""}
                      onChange={(event) =>
                        setDraft({
                          ...draft,
                          ratios: { ...draft.ratios, [size]: event.target.value },
                        })
                      }
                    />
                  </label>
                ))}
              </div>
            )}
          </div>
          {mayEdit && (
            <div className="actions">
              <button className="btn olive" disabled={busy} onClick={() => void save()}>
                Save as version {chart.version + 1}
              </button>
              <button className="btn ghost" disabled={busy} onClick={() => void toggleArchive()}>
                {chart.archived ? "Unarchive chart" : "Archive chart"}
              </button>
            </div>
          )}
          {access === "view" && (
            <p className="hint">
              Read-only for the {actingRole} — the CEO and the Project Manager keep this guide.
            </p>
          )}
        </div>
      )}

      {mayEdit && (
        <form className="card narrow" onSubmit={create}>
          <h3>New chart</h3>
          <div className="field">
            <label htmlFor="new-chart-name">Name</label>
            <input
              id="new-chart-name"
              placeholder="e.g. Women Kurti BD"
              value={newName}
              onChange={(event) => setNewName(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="new-chart-unit">Unit</label>
            <select
              id="new-chart-unit"
              value={newUnit}
              onChange={(event) => setNewUnit(event.target.value)}
            >
              <option value="in">inches</option>
              <option value="cm">cm</option>
            </select>
          </div>
          <div className="field">
            <label htmlFor="new-chart-sizes">Sizes (comma separated)</label>
            <input
              id="new-chart-sizes"
              value={newSizes}
              onChange={(event) => setNewSizes(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="new-chart-guide">Guide it comes from (optional)</label>
            <input
              id="new-chart-guide"
              placeholder="e.g. LX Size Guide"
              value={newGuide}
              onChange={(event) => setNewGuide(event.target.value)}
            />
          </div>
          <button className="btn olive" type="submit" disabled={busy || newName.trim() === ""}>
            Create chart
          </button>
        </form>
      )}
    </div>
  );
}
