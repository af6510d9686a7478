// The direct order: a vendor and a frozen pack version of a season's style,
// the kind, and the figures when known. The form keeps its values after
// placing and after a refusal.
import type { PackVersion, Style, Vendor } from "../../shell/replies";
import type { SeasonRecord } from "../../shell/seasons";
import type { DirectForm } from "./productionModel";

interface Props {
  form: DirectForm;
  onForm: (form: DirectForm) => void;
  seasons: SeasonRecord[];
  seasonId: number | string | null;
  onSeason: (id: number | string | null) => void;
  styles: Style[];
  styleId: number | null;
  onStyle: (id: number | null) => void;
  versions: PackVersion[];
  vendors: Vendor[];
  canPlace: boolean;
  // The acting user is named and may not edit production.
  refusedRole: boolean;
  onPlace: () => void;
}

export function DirectOrderForm(props: Props) {
  const { form, onForm } = props;
  const set = (field: keyof DirectForm, value: string) => onForm({ ...form, [field]: value });
  return (
    <div className="card direct-order">
      <h3>Place a direct order</h3>
      <p className="hint">
        A direct order has no RFQ behind it — no packet, no quote. It is labelled <b>Direct</b> in
        the list and on its record, and it still names a vendor and a frozen pack version: a factory
        never works from a draft. To place an order on a quote instead, accept the vendor&apos;s
        quote in the packet&apos;s RFQ panel (Tech Pack Lab) and use its “Create production order”
        action.
      </p>
      <div className="row3">
        <div className="field">
          <label htmlFor="direct-season">Season</label>
          <select
            id="direct-season"
            value={props.seasonId === null ? "" : String(props.seasonId)}
            onChange={(event) =>
              props.onSeason(
                props.seasons.find((season) => String(season.id) === event.target.value)?.id ??
                  null,
              )
            }
          >
            {props.seasons.map((season) => (
              <option key={season.id} value={String(season.id)}>
                {season.name}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="direct-style">Style</label>
          <select
            id="direct-style"
            value={props.styleId === null ? "" : String(props.styleId)}
            onChange={(event) => props.onStyle(Number(event.target.value))}
          >
            {props.styles.map((style) => (
              <option key={style.id} value={String(style.id)}>
                {style.code} — {style.name}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="direct-version">Frozen pack version</label>
          <select
            id="direct-version"
            value={form.version_id}
            onChange={(event) => set("version_id", event.target.value)}
          >
            {props.versions.map((version) => (
              <option key={version.id} value={String(version.id)}>
                {version.version_label}
              </option>
            ))}
          </select>
        </div>
      </div>
      <div className="row3">
        <div className="field">
          <label htmlFor="direct-vendor">Vendor</label>
          <select
            id="direct-vendor"
            value={form.vendor_id}
            onChange={(event) => set("vendor_id", event.target.value)}
          >
            <option value="">Pick a vendor…</option>
            {props.vendors.map((vendor) => (
              <option key={vendor.id} value={String(vendor.id)} disabled={vendor.blacklisted}>
                {vendor.name}
                {vendor.blacklisted ? " (blacklisted)" : ""}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="direct-kind">Kind</label>
          <select
            id="direct-kind"
            value={form.order_kind}
            onChange={(event) => set("order_kind", event.target.value)}
          >
            <option value="sample">Sample</option>
            <option value="bulk">Bulk</option>
          </select>
        </div>
        <div className="field">
          <label htmlFor="direct-pieces">Total pieces</label>
          <input
            id="direct-pieces"
            type="number"
            min={0}
            value={form.quantity_total}
            onChange={(event) => set("quantity_total", event.target.value)}
          />
        </div>
      </div>
      <div className="row3">
        <div className="field">
          <label htmlFor="direct-cost">Agreed cost /pc (BDT)</label>
          <input
            id="direct-cost"
            type="number"
            min={0}
            step={0.01}
            value={form.unit_cost}
            onChange={(event) => set("unit_cost", event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="direct-due">Due date</label>
          <input
            id="direct-due"
            type="date"
            value={form.due_date}
            onChange={(event) => set("due_date", event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="direct-showroom">Showroom date</label>
          <input
            id="direct-showroom"
            type="date"
            value={form.showroom_date}
            onChange={(event) => set("showroom_date", event.target.value)}
          />
        </div>
      </div>
      <div className="actions">
        <button className="btn olive" disabled={!props.canPlace} onClick={props.onPlace}>
          Place direct order
        </button>
      </div>
      {props.refusedRole && (
        <p className="hint">
          Your role cannot place orders — production edits belong to the CEO, the Project Manager
          and the Merchandiser.
        </p>
      )}
    </div>
  );
}
