// The Studio design's render linked into an asset slot of the pack, and the
// props every slot of the callouts section shares.
import type { AssetLinkBody } from "../../api/lab";
import type { PackView } from "../../api/replies";
import { useAction } from "../../shell/request";
import type { SlotRole } from "./flatsModel";

export function useAssetReuse(
  doc: PackView,
  readOnly: boolean,
  onLinkAsset: (body: AssetLinkBody) => Promise<PackView>,
) {
  const { busy: linking, error: linkError, run } = useAction();
  // The Studio design's render linked in a role: a render, never a technical flat.
  const reuse = async (role: SlotRole) => {
    if (doc.design_job_id === null || doc.design_job_id === undefined) return;
    const jobId = doc.design_job_id;
    await run(() => onLinkAsset({ job_id: jobId, role }));
  };
  const slotProps = {
    doc,
    readOnly,
    busy: linking,
    onReuse: (role: SlotRole) => void reuse(role),
  };
  return { linkError, slotProps };
}
