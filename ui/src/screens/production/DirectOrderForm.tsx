// The direct order: a vendor and a frozen pack version of a season's style,
// the kind, and the figures when known. The form keeps its values after
// placing and after a refusal.
import type { PackVersion, Style, Vendor, SeasonRecord } from "../../api/replies";
import { InputField, SelectField } from "../../shell/fields";
import { ORDER_KINDS } from "../../shell/productionOrders";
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
        <SelectField
          id="direct-season"
          label="Season"
          value={props.seasonId === null ? "" : String(props.seasonId)}
          onChange={(value) =>
            props.onSeason(props.seasons.find((season) => String(season.id) === value)?.id ?? null)
          }
          choices={props.seasons.map((season) => [String(season.id), season.name])}
        />
        <SelectField
          id="direct-style"
          label="Style"
          value={props.styleId === null ? "" : String(props.styleId)}
          onChange={(value) => props.onStyle(Number(value))}
          choices={props.styles.map((style) => [String(style.id), `${style.code} — ${style.name}`])}
        />
        <SelectField
          id="direct-version"
          label="Frozen pack version"
          value={form.version_id}
          onChange={(value) => set("version_id", value)}
          choices={props.versions.map((version) => [
            String(version.id),
            version.version_label ?? "",
          ])}
        />
      </div>
      <div className="row3">
        <SelectField
          id="direct-vendor"
          label="Vendor"
          value={form.vendor_id}
          onChange={(value) => set("vendor_id", value)}
          choices={props.vendors.map((vendor) => [
            String(vendor.id),
            vendor.blacklisted ? `${vendor.name} (blacklisted)` : vendor.name,
          ])}
          disabledValues={props.vendors
            .filter((vendor) => vendor.blacklisted)
            .map((vendor) => String(vendor.id))}
        >
          <option value="">Pick a vendor…</option>
        </SelectField>
        <SelectField
          id="direct-kind"
          label="Kind"
          value={form.order_kind}
          onChange={(value) => set("order_kind", value)}
          choices={ORDER_KINDS}
        />
        <InputField
          id="direct-pieces"
          label="Total pieces"
          type="number"
          min={0}
          value={form.quantity_total}
          onChange={(value) => set("quantity_total", value)}
        />
      </div>
      <div className="row3">
        <InputField
          id="direct-cost"
          label="Agreed cost /pc (BDT)"
          type="money"
          value={form.unit_cost}
          onChange={(value) => set("unit_cost", value)}
        />
        <InputField
          id="direct-due"
          label="Due date"
          type="date"
          value={form.due_date}
          onChange={(value) => set("due_date", value)}
        />
        <InputField
          id="direct-showroom"
          label="Showroom date"
          type="date"
          value={form.showroom_date}
          onChange={(value) => set("showroom_date", value)}
        />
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
