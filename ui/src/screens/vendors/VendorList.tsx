// Every vendor, local and from the service directory, one to choose.
import type { Vendor } from "../../api/replies";
import { isServiceVendor, listFees } from "./vendorsModel";

interface Props {
  vendors: Vendor[];
  selected: number | null;
  onSelect: (id: number) => void;
}

export function VendorList({ vendors, selected, onSelect }: Props) {
  return vendors.length === 0 ? (
    <p className="hint">
      No vendors yet — add a local record above, or sync the service directory.
    </p>
  ) : (
    <table className="lab-table vendor-list">
      <thead>
        <tr>
          <th>Vendor</th>
          <th>Kind</th>
          <th>Source</th>
          <th>Stage</th>
          <th>Fees (vendor's own)</th>
          <th>Standing</th>
        </tr>
      </thead>
      <tbody>
        {vendors.map((vendor) => (
          <tr
            key={vendor.id}
            data-vendor={vendor.id}
            className={vendor.id === selected ? "selected" : undefined}
            onClick={() => onSelect(vendor.id)}
          >
            <td>{vendor.name}</td>
            <td>{vendor.kind || "—"}</td>
            <td>{isServiceVendor(vendor) ? "Service directory" : "This PC"}</td>
            <td>{vendor.stage}</td>
            <td>{listFees(vendor)}</td>
            <td>{vendor.blacklisted ? "⛔ Blacklisted" : "In good standing"}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
