// The QC checks recorded on one production order.
import type { ProductionQcCheck } from "../../api/production";
import { TableHead } from "../../shell/fields";

export function ProductionQcHistory({ checks }: { checks: ProductionQcCheck[] }) {
  return checks.length === 0 ? (
    <p className="hint">No QC checks recorded on this order yet.</p>
  ) : (
    <table className="lab-table production-qc">
      <TableHead titles={["When", "Stage", "Result", "Checkpoint", "AQL", "Note"]} />
      <tbody>
        {checks.map((check) => (
          <tr key={check.id}>
            <td>{check.created_at}</td>
            <td>{check.stage}</td>
            <td>{check.result === "fail" ? "⛔ Fail" : "Pass"}</td>
            <td>{check.checkpoint_key || "—"}</td>
            <td>{check.aql_level || "—"}</td>
            <td>{check.note || "—"}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
