// The images linked to a pack by role in its flats section: a slot per role
// with its pictures, the names under each flat view, and the one way to fill
// a slot here, reusing the pack's Studio design render.
import type { PackView } from "../../api/replies";
import { AssetImage } from "./AssetImage";
import { assetName, linksOf, SLOT_LABELS, type FlatSide, type SlotRole } from "./flatsModel";

interface ReuseProps {
  doc: PackView;
  role: SlotRole;
  readOnly: boolean;
  busy: boolean;
  onReuse: (role: SlotRole) => void;
}

// Offered only when the pack came from a Studio design and may be edited.
function ReuseRenderButton({ doc, role, readOnly, busy, onReuse }: ReuseProps) {
  if (readOnly || doc.design_job_id === null || doc.design_job_id === undefined) return null;
  return (
    <button type="button" className="btn ghost small" disabled={busy} onClick={() => onReuse(role)}>
      Reuse the Studio design render here (not a technical flat)
    </button>
  );
}

export function AssetSlot(props: ReuseProps) {
  const links = linksOf(props.doc, props.role);
  return (
    <div className="asset-slot" data-testid={`slot-${props.role}`}>
      <div className="field-label">{SLOT_LABELS[props.role]}</div>
      {links.length === 0 ? (
        <>
          <p className="hint">Nothing linked.</p>
          <ReuseRenderButton {...props} />
        </>
      ) : (
        links.map((asset) => (
          <div key={asset.link_id ?? asset.asset_id}>
            <AssetImage asset={asset} height={130} />
            <div className="hint">{assetName(asset)}</div>
          </div>
        ))
      )}
    </div>
  );
}

export function AssetSlots({ roles, ...props }: Omit<ReuseProps, "role"> & { roles: SlotRole[] }) {
  return (
    <div className="asset-slots">
      {roles.map((role) => (
        <AssetSlot key={role} role={role} {...props} />
      ))}
    </div>
  );
}

// Under a flat view: the name of its linked image, or the reuse button, and
// every further image linked in the same role.
export function FlatFooter({
  side,
  drawable,
  ...props
}: Omit<ReuseProps, "role"> & { side: FlatSide; drawable: boolean }) {
  const role: SlotRole = side === "front" ? "flat_front" : "flat_back";
  const [first, ...more] = linksOf(props.doc, role);
  return (
    <div className="flat-footer hint" data-testid={`flat-footer-${side}`}>
      {first ? (
        <div>
          {assetName(first)}
          {drawable
            ? " — your linked image replaces the auto-generated drawing for this view."
            : ""}
        </div>
      ) : (
        <ReuseRenderButton role={role} {...props} />
      )}
      {more.map((asset) => (
        <div key={asset.link_id ?? asset.asset_id}>Also linked: {assetName(asset)}</div>
      ))}
    </div>
  );
}
