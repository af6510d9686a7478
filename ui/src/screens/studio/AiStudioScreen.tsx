// AI Studio: design images rendered on this computer by the Varodi Vezi. The
// user picks a silhouette, may add a fabric swatch, writes a brief and queues
// a design job; the screen follows the queue every 2 s while it is shown.
import * as aiApi from "../../api/ai";
import { useEffect, useRef, useState } from "react";
import { isDesktopShell } from "../../api/transport";
import { messageOf } from "../../shell/files";
import { useLive, usePolling } from "../../shell/polling";
import type { BridgeJob, Job, ModelStatus } from "../../api/replies";
import { useStoredText } from "../../shell/storage";
import {
  canvasSizes,
  garmentTemplates,
  matchTemplates,
  recipe,
  starterSwatches,
  swatchDot,
  type Swatch,
} from "../../shell/studioCatalogue";
import {
  checkDesign,
  DESIGN_CORE,
  DESIGN_KIND,
  designFileName,
  designJobs,
  designPayload,
  freeDesignName,
  labDesignOf,
  putFirst,
  putLabDesign,
  slowerThanRecipe,
  studioPrompt,
} from "../../shell/designJobs";
import {
  readCopies,
  rememberCopy,
  needsCopy,
  settleCopies,
  type FolderCopies,
} from "./folderCopies";
import { FullSizeView, GenerationRow } from "./GenerationRow";
import { generationsFolder, joinPath } from "../../shell/generationsFolder";
import { StudioBoard } from "./StudioBoard";
import { readLabDesigns as readDesigns, writeLabDesigns } from "../../shell/designJobs";
import { attempt, orElse, useAction, useHolds, worded } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import { ChoiceSelect } from "../../shell/fields";

const JOBS_FAILED = "The core isn't answering — generations are unavailable.";

function failureText(failure: unknown, fallback: string): string {
  const message = messageOf(failure) || fallback;
  const code = (failure as { code?: unknown } | null)?.code;
  return typeof code === "string" && code ? `${message} (${code})` : message;
}

function SilhouettePicker({
  garment,
  onPick,
  faded,
}: {
  garment: string;
  onPick: (slug: string) => void;
  faded: boolean;
}) {
  const [search, setSearch] = useState("");
  const groups = matchTemplates(search);
  return (
    <div className="silhouettes" style={faded ? { opacity: 0.45 } : undefined}>
      <label className="studio-label" htmlFor="silhouette-search">
        👕 Silhouette — pick the garment shape the Varodi Vezi follows
      </label>
      <input
        id="silhouette-search"
        className="studio-search"
        aria-label="Search silhouettes"
        placeholder="Search silhouettes — panjabi, tee, hoodie…"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      {groups.length === 0 ? (
        <p className="hint">
          No silhouette matches “{search}” — clear the search to see all {garmentTemplates.length}{" "}
          preloaded silhouettes.
        </p>
      ) : (
        <div className="silhouette-groups">
          {groups.map((group) => (
            <div key={group.category} className="silhouette-group">
              <div className="silhouette-category">{group.category.toUpperCase()}</div>
              <div className="silhouette-grid">
                {group.templates.map((template) => (
                  <button
                    key={template.slug}
                    className={template.slug === garment ? "silhouette chosen" : "silhouette"}
                    title={`${template.name} silhouette`}
                    aria-pressed={template.slug === garment}
                    onClick={() => onPick(template.slug)}
                  >
                    <img src={template.image} alt="" />
                    <span>
                      {template.slug === garment ? "✓ " : ""}
                      {template.name}
                    </span>
                  </button>
                ))}
              </div>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

function SwatchPicker({
  chosen,
  onChoose,
}: {
  chosen: Swatch | null;
  onChoose: (swatch: Swatch | null) => void;
}) {
  const chips = starterSwatches.slice(0, 2);
  const more = starterSwatches.slice(2);
  return (
    <div className="swatches">
      <div className="studio-label">
        Fabric swatch from Library (adds the fabric to the prompt — and into the Tech Pack BOM on
        Send to Lab)
      </div>
      <div className="swatch-row">
        {chips.map((swatch) => (
          <button
            key={swatch.id}
            className={chosen?.id === swatch.id ? "swatch-chip chosen" : "swatch-chip"}
            aria-pressed={chosen?.id === swatch.id}
            onClick={() => onChoose(chosen?.id === swatch.id ? null : swatch)}
          >
            <span className="swatch-dot" style={{ background: swatchDot(swatch) }} />
            {swatch.name} • {swatch.gsm} GSM
          </button>
        ))}
        <select
          aria-label="More swatches"
          value={more.some((swatch) => swatch.id === chosen?.id) ? chosen!.id : ""}
          onChange={(event) =>
            onChoose(more.find((swatch) => swatch.id === event.target.value) ?? null)
          }
        >
          <option value="">More swatches…</option>
          {more.map((swatch) => (
            <option key={swatch.id} value={swatch.id}>
              {swatch.name} • {swatch.gsm} GSM
            </option>
          ))}
        </select>
      </div>
    </div>
  );
}

// The settings as typed; numbers are read from their texts when generating.
type Settings = typeof recipe;

interface SettingsProps {
  override: string;
  setOverride: (value: string) => void;
  settings: Settings;
  change: (key: keyof Settings, value: string) => void;
}

function GenerationSettings({ override, setOverride, settings, change }: SettingsProps) {
  const [width, height] = settings.canvas.split("x").map(Number);
  const chooseOverride = async () => {
    // A failed or cancelled dialog leaves the override as it was.
    const picked = await orElse(async () => {
      const dialog = await import("../../bridge/dialog");
      return dialog.open({
        title: "Choose a silhouette control PNG (override)",
        filters: [{ name: "PNG image", extensions: ["png"] }],
      });
    }, null);
    if (typeof picked === "string") setOverride(picked);
  };
  const field = (key: keyof Settings, label: string, hint?: string) => (
    <div className="field">
      <label htmlFor={`studio-${key}`}>{label}</label>
      <input
        id={`studio-${key}`}
        value={settings[key]}
        onChange={(event) => change(key, event.target.value)}
      />
      {hint && <div className="hint">{hint}</div>}
    </div>
  );
  return (
    <div className="studio-settings">
      <div className="field">
        <label htmlFor="studio-override">Silhouette override (optional, PNG path)</label>
        <div className="row">
          <input
            id="studio-override"
            placeholder="Leave empty — the garment's library silhouette is used"
            value={override}
            onChange={(event) => setOverride(event.target.value)}
          />
          {isDesktopShell() && (
            <button className="btn small ghost" onClick={() => void chooseOverride()}>
              Choose…
            </button>
          )}
          {override && (
            <button className="btn small ghost" onClick={() => setOverride("")}>
              Clear
            </button>
          )}
        </div>
        <div className="hint">
          For a custom shape with no library match. The file must exist on this computer and be a
          PNG — the engine checks before it starts.
        </div>
      </div>
      {field(
        "negative",
        "Avoid in the image (negative prompt)",
        "Extra avoid-words only — the garment-only / no-person ban (person, " +
          "model, face, hands…) is always applied by the engine.",
      )}
      <div className="row2">
        {field("seed", "Seed", "Same seed + same brief = same design.")}
        {field("steps", "Steps (5–50)")}
      </div>
      <div className="row2">
        {field("guidance", "Guidance (1–15)", "How closely the render follows the brief.")}
        {field(
          "cnScale",
          "Control strength (0–2)",
          "How tightly the render follows the silhouette.",
        )}
      </div>
      <div className="field">
        <label htmlFor="studio-canvas">Canvas size</label>
        <ChoiceSelect
          id="studio-canvas"
          value={settings.canvas}
          onChange={(canvas) => change("canvas", canvas)}
          choices={canvasSizes.map((size) => [size, size.replace("x", "×")])}
        />
        <div className="hint">
          Defaults are the locked recipe (15 steps · seed 27 · guidance 7.5 · 768×512). Higher steps
          or a larger canvas take longer
        </div>
        <div className="hint">
          The garment-only / no-person rule is always applied and cannot be removed.
        </div>
      </div>
      {slowerThanRecipe(settings.steps, width, height) && (
        <p className="banner">⚠ These settings will take longer than the default recipe.</p>
      )}
    </div>
  );
}

function WebJobBanner({ bridge, onStop }: { bridge: BridgeJob; onStop: (id: number) => void }) {
  const running = bridge.status === "running";
  const prompt = (bridge.prompt ?? "").split("|")[0].trim();
  return (
    <div className="banner web-job">
      <span className="pill active">Web job {running ? "generating…" : "queued"}</span> A Web Studio
      design is {running ? "generating" : "waiting to generate"} on this computer
      {prompt && ` — “${prompt}”`}. It will appear in Recent Generations below, labelled Web Studio.
      {typeof bridge.local_job_id === "number" && (
        <button className="btn small ghost" onClick={() => onStop(bridge.local_job_id as number)}>
          ■ Stop generating
        </button>
      )}
    </div>
  );
}

export function AiStudioScreen({ go }: { go: (id: string) => void }) {
  const live = useLive();
  const [jobs, setJobs] = useState<Job[]>([]);
  const [jobsError, setJobsError] = useState("");
  const [models, setModels] = useState<ModelStatus | null>(null);
  const [bridge, setBridge] = useState<BridgeJob | null>(null);
  const [generations, setGenerations] = useState<string | null>(null);
  const [copies, setCopies] = useState<FolderCopies>(() => readCopies());
  const copying = useRef(false);

  const [garment, setGarment] = useStoredText("lmr.studio.garment", "tshirt");
  const [override, setOverride] = useStoredText("lmr.studio.controlImage", "");
  const [chosenFolder, setChosenFolder] = useStoredText("lmr.studio.outputDir", "");
  const [swatch, setSwatch] = useState<Swatch | null>(null);
  const [brief, setBrief] = useState("");
  const [showSettings, setShowSettings] = useState(false);
  const [settings, setSettings] = useState<Settings>(recipe);
  const [error, setError] = useState("");
  const [queuing, setQueuing] = useState(false);
  const [viewing, setViewing] = useState<Job | null>(null);
  const [inLab, setInLab] = useState(() => new Set(readDesigns().map((design) => design.jobId)));

  const readJobs = async () => {
    const read = await attempt(() => aiApi.jobs());
    if (!live()) return;
    if (!read.ok) return setJobsError(read.message || JOBS_FAILED);
    const list = designJobs(read.value);
    setJobs(list);
    setJobsError("");
    // One round of copies at a time: a slow copy must not start twice.
    if (isDesktopShell() && !copying.current) {
      copying.current = true;
      void settleCopies(list, joinPath)
        .then((settled) => live() && setCopies(settled))
        .finally(() => (copying.current = false));
    }
  };
  // Without an answer the studio shows no model status and no bridge job.
  const readModels = async () => {
    const status = await orElse(() => aiApi.models(), null);
    if (live()) setModels(status ?? null);
  };
  const readBridge = async () => {
    const job = await orElse(() => aiApi.bridgeStatus(), null);
    if (live()) setBridge(job?.active === true ? job : null);
  };

  usePolling(() => {
    void readJobs();
    void readModels();
    void readBridge();
  }, 2000);

  useEffect(() => {
    void generationsFolder().then((folder) => live() && setGenerations(folder));
  }, [live]);

  const generationOff = models !== null && models.complete === false;
  const saveFolder = chosenFolder || generations || "";

  const chooseFolder = async () => {
    // A failed or cancelled dialog keeps the folder.
    const picked = await orElse(async () => {
      const dialog = await import("../../bridge/dialog");
      return dialog.open({ title: "Choose where generated designs are saved", directory: true });
    }, null);
    if (typeof picked === "string" && picked) setChosenFolder(picked);
  };

  const generate = async () => {
    setError("");
    const checked = checkDesign(brief, settings);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    const [width, height] = settings.canvas.split("x").map(Number);
    setQueuing(true);
    const queued = await attempt(async () => {
      const name = freeDesignName(designFileName(new Date()), jobs);
      const payload = designPayload({
        prompt: studioPrompt(brief, swatch),
        negative: settings.negative,
        outputPath: generations ? await joinPath(generations, name) : null,
        values: checked.values,
        width,
        height,
        override,
        garment,
      });
      const job = await aiApi.createJob(DESIGN_KIND, DESIGN_CORE, payload);
      if (!live()) return;
      if (needsCopy(chosenFolder, generations)) setCopies(rememberCopy(job.id, chosenFolder));
      setJobs((list) => putFirst(list, job));
      void readJobs();
    });
    if (!live()) return;
    if (!queued.ok) setError(failureText(queued.failure, "The job could not be created."));
    setQueuing(false);
  };

  // A stop says when it failed; a busy workspace offers Try again while the
  // job is still shown as one to stop.
  const stopping = useAction();
  const stoppable = jobs
    .filter((job) => job.status === "queued" || job.status === "running")
    .map((job) => job.id);
  useHolds(stopping, [stoppable, bridge?.local_job_id ?? null]);
  const stop = (id: number) =>
    stopping.run(async () => {
      await worded(
        () => aiApi.cancelJob(id),
        (message) => `⚠ Job #${id} was not stopped — ${message}`,
      );
      void readJobs();
      void readBridge();
    });

  const sendToLab = (job: Job) => {
    const design = labDesignOf(job, new Date());
    if (design && !inLab.has(job.id)) {
      const list = putLabDesign(readDesigns(), design);
      writeLabDesigns(list);
      setInLab(new Set(list.map((entry) => entry.jobId)));
    }
    go("tech-pack-lab");
  };

  return (
    <div>
      <div className="page-head">
        <h2>AI Studio</h2>
        <p>
          The <b>Varodi Vezi (LMR·D1)</b> runs on this computer — designs render 100% locally.
        </p>
      </div>
      {bridge && <WebJobBanner bridge={bridge} onStop={(id) => void stop(id)} />}
      <div className="card studio-card">
        <SilhouettePicker garment={garment} onPick={setGarment} faded={override.trim() !== ""} />
        <SwatchPicker chosen={swatch} onChoose={setSwatch} />
        {override.trim() !== "" && (
          <p className="hint">
            A silhouette override is set in Generation settings — it wins over the garment library
            for the next generation.
          </p>
        )}
        <div className="field">
          <label htmlFor="studio-prompt">Prompt</label>
          <textarea
            id="studio-prompt"
            rows={2}
            placeholder="e.g. plain white panjabi, mandarin collar, one chest pocket, product photo on a solid background"
            value={brief}
            onChange={(event) => setBrief(event.target.value)}
          />
        </div>
        <div className="studio-tools">
          <button
            className="btn small ghost"
            title="Choose where generated designs are saved"
            onClick={() => void chooseFolder()}
          >
            {saveFolder ? `📁 ${saveFolder}` : "Choose where designs are saved"}
          </button>
          <button
            className="btn small ghost"
            aria-expanded={showSettings}
            onClick={() => setShowSettings(!showSettings)}
          >
            Generation settings {showSettings ? "▴" : "▾"}
          </button>
        </div>
        {showSettings && (
          <GenerationSettings
            override={override}
            setOverride={setOverride}
            settings={settings}
            change={(key, value) => setSettings((before) => ({ ...before, [key]: value }))}
          />
        )}
        {generationOff && (
          <div className="banner">
            Generation is off — the AI model pack isn't complete and verified yet.{" "}
            <button className="btn small olive" onClick={() => go("model-manager")}>
              Open Model Manager
            </button>
          </div>
        )}
        {error && <p className="error">{error}</p>}
        <div className="studio-go">
          <button
            className="btn olive"
            disabled={queuing || generationOff || brief.trim() === ""}
            onClick={() => void generate()}
          >
            {queuing ? "✦ Queuing…" : "✦ Generate Product Image"}
          </button>
          <span className="hint">Runs on this computer with the Varodi Vezi</span>
        </div>
      </div>
      <StudioBoard />
      <div className="card">
        <h3>▦ Recent Generations</h3>
        <ActionLines action={stopping} status="hint" />
        {jobs.length === 0 ? (
          jobsError ? (
            <p className="error">{jobsError}</p>
          ) : (
            <p className="hint">
              No designs yet. Pick a garment, write a prompt and generate your first design.
            </p>
          )
        ) : (
          jobs.map((job, index) => (
            <GenerationRow
              key={job.id}
              job={job}
              index={index + 1}
              copy={copies[String(job.id)]}
              inLab={inLab.has(job.id)}
              onStop={() => void stop(job.id)}
              onView={() => setViewing(job)}
              onSend={() => sendToLab(job)}
            />
          ))
        )}
      </div>
      {viewing && <FullSizeView job={viewing} onClose={() => setViewing(null)} />}
    </div>
  );
}
