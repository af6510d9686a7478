// The bill of materials: its lines, their suppliers, costs and approvals.
import { useVendors } from "../../shell/lists";
import type { BomSaveBody } from "../../api/labSectionBodies";
import type { BomLine } from "../../api/replies";
import { amountText, formatMoney, moneyField } from "../../api/money";
import { blankToNull, integerOrNull, numberField, text } from "./labModel";
import { closedChoices, EditableRowsTable, LabSectionCard, RemoveCell, rowInputs } from "./shared";
import { quietly, useSaveStatus } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { useRows, type EditorProps } from "./sectionEditor";
import { rowsLead } from "./carriedCopies";
import { ChoiceSelect } from "../../shell/fields";

const GROUPS = [
  "Main Fabric",
  "Lining",
  "Interlining",
  "Thread",
  "Button",
  "Zipper",
  "Elastic",
  "Label",
  "Tag",
  "Packaging",
  "Other Trim",
];
const COLOUR_MODES = ["matched_to_body", "per_colourway", "fixed_shade", "natural_clear"] as const;
const APPROVALS = ["approved", "pending", "custom"] as const;

interface BomRowCopy extends BomLine {
  unit_cost: string;
}

function bomRows(lines: BomLine[]): BomRowCopy[] {
  return lines.map((line) => ({ ...line, unit_cost: amountText(line.unit_cost_minor) }));
}

export function bomSaveBody(rows: BomRowCopy[]): BomSaveBody {
  return {
    bom: rows.map((row, index) => ({
      line_code: text(row.line_code),
      group_name: text(row.group_name),
      component: text(row.component),
      specification: text(row.specification),
      composition: blankToNull(row.composition),
      gsm: numberField(row.gsm, `GSM on line ${index + 1}`),
      colour: blankToNull(row.colour),
      colourway_id: integerOrNull(row.colourway_id),
      supplier_name: blankToNull(row.supplier_name),
      supplier_ref: blankToNull(row.supplier_ref),
      vendor_id: integerOrNull(row.vendor_id),
      placement: text(row.placement),
      consumption_per_pc: numberField(row.consumption_per_pc, `Consumption on line ${index + 1}`),
      unit: text(row.unit),
      colour_mode: blankToNull(row.colour_mode),
      fabric_construction: blankToNull(row.fabric_construction),
      finish: blankToNull(row.finish),
      gsm_tolerance: numberField(row.gsm_tolerance, `GSM tolerance on line ${index + 1}`),
      shrinkage_limit_pct: numberField(
        row.shrinkage_limit_pct,
        `Max shrinkage % on line ${index + 1}`,
      ),
      dimension_spec: blankToNull(row.dimension_spec),
      swatch_ref: blankToNull(row.swatch_ref),
      wastage_pct: numberField(row.wastage_pct, `Wastage % on line ${index + 1}`) ?? 0,
      unit_cost_minor: moneyField(row.unit_cost, `Unit cost on line ${index + 1}`),
      currency: blankToNull(row.currency),
      approval_status: text(row.approval_status) || "pending",
      sort_order: index,
    })),
  };
}

export function BomSection({ doc, readOnly, syncKey, onSave, carried }: EditorProps) {
  const { rows, setRows, patch, remove, saved, edited } = useRows<BomRowCopy>(
    syncKey,
    () => bomRows(doc.bom ?? []),
    rowsLead("bom", doc, carried),
  );
  const save = useSaveStatus(edited, copiesKey(doc));
  const vendors = useVendors().list;
  const submit = () =>
    quietly(save.run(() => onSave("bom", bomSaveBody(rows))).then(() => saved(rows)));
  const input = (index: number, key: keyof BomRowCopy, extra: Record<string, unknown> = {}) =>
    rowInputs(rows[index], (change) => patch(index, change), readOnly)(key, extra);
  return (
    <LabSectionCard
      id="lab-s5"
      title="5 · Bill of Materials"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      <datalist id="bom-groups">
        {GROUPS.map((group) => (
          <option key={group} value={group} />
        ))}
      </datalist>
      <EditableRowsTable
        rowCount={rows.length}
        emptyHint="No BOM lines yet."
        columns={[
          "Code",
          "Group",
          "Component",
          "Spec / composition",
          "GSM",
          "Colour / colourway",
          "Supplier / vendor",
          "Placement",
          "Consumption",
          "Wastage %",
          "Unit cost",
          "Line total",
          "Status",
        ]}
        readOnly={readOnly}
        wide
        addLabel="+ Add BOM line"
        onAdd={() =>
          setRows((list) => [
            ...list,
            {
              line_code: "",
              group_name: "Main Fabric",
              unit: "m",
              currency: "BDT",
              approval_status: "pending",
              unit_cost: "",
            },
          ])
        }
      >
        {rows.map((row, index) => (
          <tr key={row.id ?? `n${index}`}>
            <td>{input(index, "line_code", { "aria-label": "BOM line code" })}</td>
            <td>{input(index, "group_name", { list: "bom-groups" })}</td>
            <td>{input(index, "component", { "aria-label": "BOM component" })}</td>
            <td>
              {input(index, "specification", { placeholder: "Specification" })}
              {input(index, "composition", { placeholder: "Composition" })}
              {input(index, "fabric_construction", {
                placeholder: "Fabric construction / count",
              })}
              {input(index, "finish", { placeholder: "Finish" })}
              {input(index, "dimension_spec", { placeholder: "Dimensions / material std" })}
            </td>
            <td>
              {input(index, "gsm", { type: "number", step: 1 })}
              {input(index, "gsm_tolerance", {
                type: "number",
                step: 1,
                placeholder: "± tol",
              })}
              {input(index, "shrinkage_limit_pct", {
                type: "number",
                step: 0.1,
                placeholder: "max shrink %",
              })}
            </td>
            <td>
              {input(index, "colour", { placeholder: "Colour" })}
              <ChoiceSelect
                value={text(row.colour_mode)}
                disabled={readOnly}
                onChange={(colour_mode) => patch(index, { colour_mode })}
                choices={closedChoices(COLOUR_MODES)}
              >
                <option value="">Colour mode…</option>
              </ChoiceSelect>
              <ChoiceSelect
                value={text(row.colourway_id)}
                disabled={readOnly}
                onChange={(colourway_id) => patch(index, { colourway_id })}
                choices={(doc.colourways ?? []).map((c) => [String(c.id), text(c.name)])}
              >
                <option value="">All colourways</option>
              </ChoiceSelect>
            </td>
            <td>
              {input(index, "supplier_name", { placeholder: "Supplier" })}
              {input(index, "supplier_ref", { placeholder: "Supplier ref" })}
              <ChoiceSelect
                value={text(row.vendor_id)}
                disabled={readOnly}
                onChange={(vendor_id) => patch(index, { vendor_id })}
                choices={vendors.map((v) => [String(v.id), text(v.name) || `Vendor #${v.id}`])}
              >
                <option value="">No vendor</option>
              </ChoiceSelect>
            </td>
            <td>{input(index, "placement")}</td>
            <td>
              {input(index, "consumption_per_pc", { type: "number", step: 0.001 })}
              {input(index, "unit")}
            </td>
            <td>{input(index, "wastage_pct", { type: "number", step: 0.1 })}</td>
            <td>
              {input(index, "unit_cost", {
                inputMode: "decimal",
                "aria-label": "Unit cost",
              })}
              {input(index, "currency", { className: "narrow" })}
            </td>
            <td>{formatMoney(row.line_total_minor, text(row.currency))}</td>
            <td>
              <ChoiceSelect
                value={text(row.approval_status) || "pending"}
                disabled={readOnly}
                onChange={(approval_status) => patch(index, { approval_status })}
                choices={closedChoices(APPROVALS)}
              />
            </td>
            <RemoveCell readOnly={readOnly} onRemove={() => remove(index)} />
          </tr>
        ))}
      </EditableRowsTable>
      <p className="hint">
        A BOM line with consumption or a unit cost but not both is a warning — costing (Stage 4)
        prices from complete lines only. Consumption is per piece at the base size; one row per
        component (labels, hangtag, polybag, barcode and carton are separate rows).
      </p>
    </LabSectionCard>
  );
}
