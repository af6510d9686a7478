// The cost sheets of one style: the style's target price and latest approved
// cost, a new sheet from a pack version's BOM, the switch between sheets and
// the chosen sheet's editor. Shown in the Tech Pack Lab and on the Costing screen.
import * as costingApi from "../../api/costing";
import { useEffect, useEffectEvent, useState } from "react";
import { formatMoney } from "../../api/money";
import type { CostSheet, CostSummary } from "../../api/replies";
import type { CostingPanelProps } from "../../shell/hostedPanels";
import { attempt, useAction, useHolds } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import { CostSheetEditor } from "./CostSheetEditor";
import { defaultVersionId, settleSheet, versionOption } from "./costingModel";
import { ChoiceSelect } from "../../shell/fields";

export function CostingPanel({ styleId, versions, actor, canEdit, canApprove }: CostingPanelProps) {
  const [sheets, setSheets] = useState<CostSheet[]>([]);
  const [summary, setSummary] = useState<CostSummary | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  // Null until the user picks one ("" is "No version — manual lines only").
  const [version, setVersion] = useState<string | null>(null);
  const [currency, setCurrency] = useState("BDT");
  const [error, setError] = useState<string | null>(null);

  const load = async (choose?: number) => {
    const read = await attempt(() =>
      Promise.all([costingApi.costSheets(styleId), costingApi.styleCostSummary(styleId)]),
    );
    if (!read.ok) return setError(read.message);
    const [list, digest] = read.value;
    const fresh = list?.cost_sheets ?? [];
    setSheets(fresh);
    setSummary(digest);
    setChosen((now) => settleSheet(fresh, choose ?? now));
    setError(null);
  };
  const readSheets = useEffectEvent(() => {
    void load();
  });
  useEffect(() => readSheets(), [styleId]);

  const versionId = version ?? defaultVersionId(versions);
  // A new sheet's failure shows under the panel's title, "⚠ " first.
  const creation = useAction({ failureAsStatus: true });
  const creating = creation.busy;
  useHolds(creation, [styleId, currency, versionId]);
  const create = () => {
    const body: { currency: string; version_id?: number } = {
      currency: currency.trim() || "BDT",
    };
    if (versionId !== "") body.version_id = Number(versionId);
    return creation.act(
      () => costingApi.createCostSheet(styleId, body, actor),
      undefined,
      (sheet) => load(sheet.id),
    );
  };
  const changed = (sheet: CostSheet) => {
    setSheets((now) => now.map((old) => (old.id === sheet.id ? sheet : old)));
    // A failed read keeps what the panel shows.
    void attempt(() => costingApi.styleCostSummary(styleId)).then(
      (read) => read.ok && setSummary(read.value),
    );
    // An approval supersedes the style's other approved sheet: the list shows it.
    if (sheet.status === "approved") {
      void attempt(() => costingApi.costSheets(styleId)).then(
        (read) => read.ok && setSheets(read.value?.cost_sheets ?? []),
      );
    }
  };

  const sheet = sheets.find((one) => one.id === chosen) ?? null;
  const approved = summary?.latest_approved ?? null;
  return (
    <section className="card lab-section" id="lab-costing" data-testid="costing-panel">
      <h3>Costing</h3>
      {error && <p className="error">⚠ {error}</p>}
      <ActionLines action={creation} status="message" />
      {summary && (
        <p data-testid="cost-summary">
          Style target price: <b>{formatMoney(summary.target_price_minor, summary.currency)}</b>
          {approved
            ? ` · Latest approved cost: ${formatMoney(approved.total_cost_per_pc_minor, approved.currency)}/pc` +
              ` · suggested ${formatMoney(approved.suggested_price_minor, approved.currency)}`
            : " · No approved cost sheet yet"}
          {summary.stale_drafts > 0 && ` · ⚠ ${summary.stale_drafts} stale draft sheet(s)`}
        </p>
      )}
      {canEdit && (
        <div className="row cost-new">
          <div className="field">
            <label htmlFor="costing-version">Generate from pack version</label>
            <ChoiceSelect
              id="costing-version"
              value={versionId}
              onChange={setVersion}
              choices={versions.map((one) => [String(one.id), versionOption(one)])}
            >
              <option value="">No version — manual lines only</option>
            </ChoiceSelect>
          </div>
          <label className="field">
            <span>Currency</span>
            <input value={currency} onChange={(event) => setCurrency(event.target.value)} />
          </label>
          <button
            type="button"
            className="btn olive"
            disabled={creating}
            onClick={() => void create()}
          >
            {creating ? "Creating…" : "New cost sheet"}
          </button>
        </div>
      )}
      {sheets.length > 1 && (
        <div className="row cost-switch">
          {sheets.map((one) => (
            <button
              type="button"
              key={one.id}
              className={`btn small ${one.id === chosen ? "ghost selected" : "ghost"}`}
              onClick={() => setChosen(one.id)}
            >
              Sheet #{one.sheet_no} · {one.status}
              {one.stale ? " · ⚠ stale" : ""} ·{" "}
              {formatMoney(one.total_cost_per_pc_minor, one.currency)}/pc
            </button>
          ))}
        </div>
      )}
      {sheet ? (
        <CostSheetEditor
          key={sheet.id}
          sheet={sheet}
          actor={actor}
          canEdit={canEdit}
          canApprove={canApprove}
          supersedes={sheets.some((one) => one.status === "approved" && one.id !== sheet.id)}
          onChanged={changed}
        />
      ) : (
        <p className="hint">
          No cost sheet yet — generate one from a pack version&apos;s BOM and the core prices every
          material line from its consumption, wastage and unit cost.
        </p>
      )}
    </section>
  );
}
