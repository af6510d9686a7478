// The Marketing screen's rules, apart from its views: what a copy card allows
// and says, the picture a channel wants and the canvas the engine is asked
// for, the finished designs one can attach, and when the screen re-reads.
import type { CampaignView, CopyView } from "../../api/marketing";
import type { Job } from "../../api/replies";
import { canvasSizes } from "../../shell/studioCatalogue";
import {
  DESIGN_CORE,
  DESIGN_KIND,
  designFileName,
  joinPlain,
  promptOf,
} from "../../shell/designJobs";

export interface Size {
  width: number;
  height: number;
}

// The picture each channel shows; custom channels take the link-preview shape.
const CHANNEL_PICTURES: Record<string, Size> = {
  fb: { width: 1200, height: 628 },
  ig: { width: 1080, height: 1080 },
  sms: { width: 1200, height: 628 },
  daraz: { width: 1000, height: 1000 },
  poster: { width: 1240, height: 1754 },
};

export function channelPicture(channelKey: string): Size {
  return CHANNEL_PICTURES[channelKey] ?? { width: 1200, height: 628 };
}

// The canvases a design job accepts (the job route refuses any other pair).
export const DESIGN_CANVASES: Size[] = canvasSizes.map((text) => {
  const [width, height] = text.split("x").map(Number);
  return { width, height };
});

// The accepted canvas whose shape is nearest the picture's: the smallest gap
// between the logarithms of the two aspect ratios (so 2:1 and 1:2 are equally
// far from square), the larger canvas on a tie. The picture is scaled to its
// own size afterwards, so the shape matters and the size does not.
export function generationCanvas(picture: Size, canvases: Size[] = DESIGN_CANVASES): Size {
  const shape = (size: Size) => Math.log(size.width / size.height);
  const gap = (size: Size) => Math.abs(shape(size) - shape(picture));
  return canvases.reduce((best, canvas) => {
    const nearer = gap(canvas) < gap(best) - 1e-12;
    const tie = Math.abs(gap(canvas) - gap(best)) <= 1e-12;
    return nearer || (tie && canvas.width * canvas.height > best.width * best.height)
      ? canvas
      : best;
  });
}

export interface ImageRequest {
  styleName: string;
  channelKey: string;
  channelName: string;
  extraInfo: string | null;
  campaignId: number;
  folder: string;
  at: Date;
  controlImage: string;
  garment: string;
}

// The payload of a design job for one copy's picture. The job asks for the
// accepted canvas nearest the channel's shape and carries the channel's own
// size as `image_hint`, for the scaling afterwards.
export function imageJobPayload(request: ImageRequest): Record<string, unknown> {
  const picture = channelPicture(request.channelKey);
  const canvas = generationCanvas(picture);
  const extra = request.extraInfo ? `. ${request.extraInfo}` : "";
  const payload: Record<string, unknown> = {
    prompt: `${request.styleName} — marketing image for ${request.channelName}${extra}`,
    negative: "person, checks, labels",
    output_path: joinPlain(request.folder, designFileName(request.at)),
    seed: 27,
    steps: 15,
    guidance: 7.5,
    cn_scale: 1,
    width: canvas.width,
    height: canvas.height,
    image_hint: { width: picture.width, height: picture.height },
    marketing: { campaign_id: request.campaignId, channel_key: request.channelKey },
  };
  if (request.controlImage) payload.control_image = request.controlImage;
  else payload.garment = request.garment || "tshirt";
  return payload;
}

// The chosen style while it is one of the season's, else the season's first.
export function chosenOrFirst(choice: string, styles: { id: number }[]): number | null {
  return (styles.find((style) => String(style.id) === choice) ?? styles[0])?.id ?? null;
}

export const isPosted = (copy: CopyView) => Boolean(copy.posted_at);
export const isApproved = (copy: CopyView) => copy.status === "approved";

export interface CardButtons {
  save: boolean;
  approve: boolean;
  markPosted: boolean;
}

// Which of a card's buttons are on. Approve signs off the stored text, so it
// waits while the editor holds words that are not saved yet.
export function cardButtons(
  copy: CopyView,
  editor: { text: string; dirty: boolean },
  busy: boolean,
): CardButtons {
  const open = !busy && !isPosted(copy);
  return {
    save: open && editor.dirty,
    approve: open && !isApproved(copy) && editor.text.trim() !== "" && !editor.dirty,
    markPosted: open && isApproved(copy),
  };
}

// The line under the editor for the copy's state.
export function copyStateHint(copy: CopyView): string {
  if (isPosted(copy)) return "Marked posted — the text is the record of what went out.";
  if (isApproved(copy))
    return copy.approved_at
      ? `Approved ${copy.approved_at} — editing the text returns it to draft.`
      : "";
  return "Draft — not approved yet.";
}

// "{count}/{limit}", with " — over the limit" past it; none without a limit.
export function charPill(copy: CopyView): { text: string; over: boolean } | null {
  if (!copy.char_limit) return null;
  const text = `${copy.char_count}/${copy.char_limit}`;
  return copy.over_limit ? { text: `${text} — over the limit`, over: true } : { text, over: false };
}

// The facts the last generation was given, in one line; none without facts.
export function factLine(copy: CopyView): string | null {
  const facts = copy.facts;
  if (!facts) return null;
  const fabric = facts.fabric
    ? ` · ${facts.fabric.component} (${facts.fabric.composition ?? "—"}, GSM ${facts.fabric.gsm ?? "—"})`
    : " · no fabric facts on the pack BOM";
  const showroom = facts.showroom_date ? ` · showroom ${facts.showroom_date}` : "";
  return `Last fact pack: ${facts.style_name}${fabric} · price ${facts.price_display}${showroom}`;
}

const PENDING = ["queued", "running"];

export const copyGenerating = (copy: CopyView) => PENDING.includes(copy.gen_state ?? "");

// The design jobs asked for one copy's picture, newest first.
export function imageJobsOf(jobs: Job[], campaignId: number, channelKey: string): Job[] {
  return jobs
    .filter((job) => {
      if (job.kind !== DESIGN_KIND || job.core !== DESIGN_CORE) return false;
      const asked = job.payload?.marketing as { campaign_id?: unknown; channel_key?: unknown };
      return asked?.campaign_id === campaignId && asked?.channel_key === channelKey;
    })
    .sort((a, b) => b.id - a.id);
}

// Whether a generation of the campaign's is under way: a copy's text being
// drafted or a picture asked for one of its copies. While one is, the screen
// reads the view and the jobs again.
export function generationUnderWay(view: CampaignView | null, jobs: Job[]): boolean {
  if (!view) return false;
  if (view.copies.some(copyGenerating)) return true;
  return view.copies.some((copy) =>
    imageJobsOf(jobs, view.campaign.id, copy.channel_key).some((job) =>
      PENDING.includes(job.status),
    ),
  );
}

// The first `count` characters (whole code points, never half a pair).
const firstChars = (text: string, count: number) => Array.from(text).slice(0, count).join("");

export function designChoiceLabel(job: Job): string {
  return `#${job.id} — ${firstChars(promptOf(job), 48) || "design"}`;
}

// A posting plan's entry for a copy that waits to go out.
export const readyEntry = (copy: CopyView) =>
  `${copy.channel_name} — “${firstChars(copy.text, 80)}”`;
export const postedEntry = (copy: CopyView) =>
  `${copy.channel_name} — marked posted ${copy.posted_at ?? ""}`;
