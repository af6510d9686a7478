// The picture that travels with a copy: the attached design, a design job
// asked for it, and a finished Studio design chosen and attached.
import * as aiApi from "../../api/ai";
import * as marketingApi from "../../api/marketing";
import type { CopyView } from "../../api/marketing";
import { useState } from "react";
import { AttachedDesignPreview } from "../../shell/AttachedDesignPreview";
import { readText } from "../../shell/storage";
import {
  DESIGN_CORE,
  DESIGN_KIND,
  errorText,
  finishedDesigns,
  resultError,
  statusWord,
} from "../../shell/designJobs";
import { generationsFolder } from "../../shell/generationsFolder";
import type { MarketingTabState } from "./tabState";
import { designChoiceLabel, imageJobPayload, imageJobsOf, isPosted } from "./marketingModel";
import { useHolds } from "../../shell/request";

const NO_FOLDER =
  "Design images are generated in AI Studio, and Studio has no save folder yet. Open AI Studio, choose where designs are saved, then come back.";

export function CopyImageSection({
  copy,
  tabState,
}: {
  copy: CopyView;
  tabState: MarketingTabState;
}) {
  const { act, actor, busy, jobs, reloadJobs, reloadView, setError, view } = tabState;
  const campaign = view.campaign;
  const key = copy.channel_key;
  const [chosen, setChosen] = useState("");
  useHolds(tabState, chosen);
  const designs = finishedDesigns(jobs);
  const asked = imageJobsOf(jobs, campaign.id, key)[0] ?? null;
  const askedError = asked ? resultError(asked) : null;

  const generate = async () => {
    // The core writes a design only into the workspace's generations folder,
    // so the desktop always names that one (as the Studio does); the Studio's
    // save folder serves only where no desktop answers.
    const folder = (await generationsFolder()) ?? readText("lmr.studio.outputDir") ?? "";
    if (folder.trim() === "") {
      setError(NO_FOLDER);
      return;
    }
    const payload = imageJobPayload({
      styleName: campaign.style_name ?? "",
      channelKey: key,
      channelName: copy.channel_name,
      extraInfo: campaign.extra_info,
      campaignId: campaign.id,
      folder,
      at: new Date(),
      controlImage: readText("lmr.studio.controlImage") ?? "",
      garment: readText("lmr.studio.garment") ?? "",
    });
    return act(
      () => aiApi.createJob(DESIGN_KIND, DESIGN_CORE, payload),
      (job) =>
        `Design job ${job.id} queued — the Varodi Vezi (LMR·D1) runs it like any Studio job. When it finishes, attach it below from the finished-designs list.`,
      reloadJobs,
    );
  };
  const attach = () =>
    act(
      () =>
        marketingApi.attachMarketingCopyImage(campaign.id, key, { job_id: Number(chosen) }, actor),
      "Design attached to this copy.",
      reloadView,
    );
  const detach = () =>
    act(
      () => marketingApi.attachMarketingCopyImage(campaign.id, key, { clear: true }, actor),
      "Image detached.",
      reloadView,
    );

  return (
    <div className="copy-section">
      <b>Image</b>
      <AttachedDesignPreview image={copy.image} />
      {!isPosted(copy) && (
        <>
          {asked && (
            <p className="hint image-job" data-job={asked.id}>
              Design job {asked.id} — {statusWord(asked.status)}
              {askedError && ` — ${errorText(askedError)}`}
            </p>
          )}
          <div className="copy-actions">
            <button className="btn small" disabled={busy} onClick={generate}>
              Generate image (Varodi Vezi)
            </button>
            <button className="btn small ghost" onClick={() => tabState.go("ai-studio")}>
              Open AI Studio
            </button>
          </div>
          <div className="copy-actions">
            <select
              aria-label="Finished Studio designs"
              value={chosen}
              onChange={(event) => setChosen(event.target.value)}
            >
              <option value="">Attach a finished design…</option>
              {designs.map((job) => (
                <option key={job.id} value={String(job.id)}>
                  {designChoiceLabel(job)}
                </option>
              ))}
            </select>
            <button className="btn small" disabled={busy || chosen === ""} onClick={attach}>
              Attach
            </button>
            <button className="btn small ghost" onClick={() => void reloadJobs()}>
              Refresh list
            </button>
            {copy.image_asset_id !== null && (
              <button className="btn small ghost" disabled={busy} onClick={detach}>
                Detach
              </button>
            )}
          </div>
        </>
      )}
      <p className="hint">
        Copy + image travel together. Images come from the Varodi Vezi (LMR·D1) — a real engine — or
        from a finished Studio design. Cutout composition (LMR·B1 Cutout Core) is planned; it is not
        offered until its engine is available.
      </p>
    </div>
  );
}
