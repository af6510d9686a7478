import { describe, expect, it } from "vitest";
import type { CampaignView, CopyView } from "../../api/marketing";
import type { Job } from "../../api/replies";
import {
  DESIGN_CANVASES,
  cardButtons,
  channelPicture,
  charPill,
  copyStateHint,
  factLine,
  generationCanvas,
  generationUnderWay,
  imageJobPayload,
  type ImageRequest,
} from "./marketingModel";

const copyOf = (over: Partial<CopyView> = {}): CopyView => ({
  id: 1,
  campaign_id: 7,
  channel_id: 1,
  channel_key: "fb",
  channel_name: "Facebook Ad / Post",
  char_limit: null,
  char_count: 5,
  over_limit: false,
  text: "Hello",
  status: "draft",
  approved_by_user_id: null,
  approved_at: null,
  posted_at: null,
  posted_by_user_id: null,
  image_asset_id: null,
  image: null,
  facts: null,
  price_missing: false,
  gen_job_id: null,
  gen_state: null,
  gen_error: null,
  created_at: null,
  updated_at: null,
  ...over,
});

describe("the canvas asked for each channel's picture", () => {
  it.each([
    ["fb", "1024x640"],
    ["ig", "512x512"],
    ["sms", "1024x640"],
    ["daraz", "512x512"],
    // No accepted canvas stands upright: square is the nearest shape.
    ["poster", "512x512"],
    ["custom-12", "1024x640"],
  ])("%s → %s, an accepted canvas", (key, canvas) => {
    const chosen = generationCanvas(channelPicture(key));
    expect(`${chosen.width}x${chosen.height}`).toBe(canvas);
    expect(DESIGN_CANVASES).toContainEqual(chosen);
  });

  it.each([
    // Exact shapes of the list.
    [{ width: 1200, height: 1000 }, "768x640"],
    [{ width: 1250, height: 1000 }, "640x512"],
    [{ width: 1500, height: 1000 }, "768x512"],
    // 4:3 lies between 5:4 and 7:5 and nearer 7:5 by ratio of ratios.
    [{ width: 1600, height: 1200 }, "896x640"],
    // Wider than every canvas: the widest.
    [{ width: 3000, height: 1000 }, "1024x640"],
  ])("%o → %s", (picture, canvas) => {
    const chosen = generationCanvas(picture);
    expect(`${chosen.width}x${chosen.height}`).toBe(canvas);
  });

  it("takes the larger of two canvases of one shape, whatever their order", () => {
    const small = { width: 512, height: 512 };
    const large = { width: 1024, height: 1024 };
    const square = { width: 1000, height: 1000 };
    expect(generationCanvas(square, [small, large])).toEqual(large);
    expect(generationCanvas(square, [large, small])).toEqual(large);
  });
});

describe("the design job of a copy's picture", () => {
  const request: ImageRequest = {
    styleName: "Eid Panjabi",
    channelKey: "poster",
    channelName: "Showroom Poster Headline",
    extraInfo: "10% launch offer",
    campaignId: 7,
    folder: "/home/rina/designs",
    at: new Date(2027, 0, 5, 9, 4, 3),
    controlImage: "",
    garment: "",
  };

  it("asks for the accepted canvas and keeps the channel's size for the scaling", () => {
    const payload = imageJobPayload(request);
    expect(payload).toMatchObject({
      prompt: "Eid Panjabi — marketing image for Showroom Poster Headline. 10% launch offer",
      negative: "person, checks, labels",
      output_path: "/home/rina/designs/design-20270105-090403.png",
      seed: 27,
      steps: 15,
      guidance: 7.5,
      cn_scale: 1,
      width: 512,
      height: 512,
      image_hint: { width: 1240, height: 1754 },
      marketing: { campaign_id: 7, channel_key: "poster" },
      garment: "tshirt",
    });
    expect(payload).not.toHaveProperty("control_image");
  });

  it.each([
    ["C:\\Designs\\", "C:\\Designs\\design-20270105-090403.png"],
    ["/srv/designs///", "/srv/designs/design-20270105-090403.png"],
  ])("folder %s gets one separator before the file", (folder, path) => {
    expect(imageJobPayload({ ...request, folder }).output_path).toBe(path);
  });

  it("sends the Studio's silhouette override in place of the garment, and no extra info when none", () => {
    const payload = imageJobPayload({
      ...request,
      extraInfo: null,
      controlImage: "/x/outline.png",
      garment: "polo",
    });
    expect(payload.control_image).toBe("/x/outline.png");
    expect(payload).not.toHaveProperty("garment");
    expect(payload.prompt).toBe("Eid Panjabi — marketing image for Showroom Poster Headline");
  });
});

describe("a copy card's buttons", () => {
  const clean = { text: "Hello", dirty: false };
  it.each([
    ["a saved draft", copyOf(), clean, false, { save: false, approve: true, markPosted: false }],
    // Approve signs off the stored text, never words still in the editor.
    [
      "a draft with unsaved words",
      copyOf(),
      { text: "Hello there", dirty: true },
      false,
      { save: true, approve: false, markPosted: false },
    ],
    [
      "a blank draft",
      copyOf({ text: "" }),
      { text: "  \n ", dirty: false },
      false,
      { save: false, approve: false, markPosted: false },
    ],
    [
      "an approved copy",
      copyOf({ status: "approved", approved_at: "2027-01-05 10:00:00" }),
      clean,
      false,
      { save: false, approve: false, markPosted: true },
    ],
    [
      "a posted copy, even with typing",
      copyOf({ status: "approved", posted_at: "2027-01-06 10:00:00" }),
      { text: "changed", dirty: true },
      false,
      { save: false, approve: false, markPosted: false },
    ],
    [
      "any copy while the screen is busy",
      copyOf({ status: "approved" }),
      { text: "x", dirty: true },
      true,
      { save: false, approve: false, markPosted: false },
    ],
  ])("%s", (_name, copy, editor, busy, wanted) => {
    expect(cardButtons(copy, editor, busy)).toEqual(wanted);
  });
});

describe("what a copy card says", () => {
  it.each([
    [copyOf(), "Draft — not approved yet."],
    [
      copyOf({ status: "approved", approved_at: "2027-01-05 10:00:00" }),
      "Approved 2027-01-05 10:00:00 — editing the text returns it to draft.",
    ],
    [copyOf({ status: "approved" }), ""],
    [
      copyOf({ status: "approved", posted_at: "2027-01-06" }),
      "Marked posted — the text is the record of what went out.",
    ],
  ])("state hint %#", (copy, hint) => {
    expect(copyStateHint(copy)).toBe(hint);
  });

  it.each([
    [copyOf(), null],
    [copyOf({ char_limit: 160, char_count: 12 }), { text: "12/160", over: false }],
    [
      copyOf({ char_limit: 160, char_count: 170, over_limit: true }),
      { text: "170/160 — over the limit", over: true },
    ],
  ])("character pill %#", (copy, pill) => {
    expect(charPill(copy)).toEqual(pill);
  });

  const facts = {
    channel: { char_limit: null, key: "fb", name: "Facebook Ad / Post" },
    extra_info: null,
    fabric: null,
    price_display: "◆",
    price_minor: null,
    price_missing: true,
    showroom_date: null,
    style_code: "EP-01",
    style_id: 3,
    style_name: "Eid Panjabi",
  };
  it.each([
    [copyOf(), null],
    [copyOf({ facts }), "Last fact pack: Eid Panjabi · no fabric facts on the pack BOM · price ◆"],
    [
      copyOf({
        facts: {
          ...facts,
          fabric: { component: "Cotton twill", composition: null, gsm: 180 },
          price_display: "৳2,500",
          showroom_date: "2027-01-20",
        },
      }),
      "Last fact pack: Eid Panjabi · Cotton twill (—, GSM 180) · price ৳2,500 · showroom 2027-01-20",
    ],
  ])("fact line %#", (copy, line) => {
    expect(factLine(copy)).toBe(line);
  });
});

describe("a generation under way", () => {
  const view = (copies: CopyView[]): CampaignView =>
    ({
      campaign: { id: 7 },
      copies,
      posting_plan: { approved_not_posted: [], posted: [] },
    }) as unknown as CampaignView;
  const imageJob = (status: string, campaign_id = 7, channel_key = "fb"): Job => ({
    id: 40,
    kind: "design",
    core: "LMR·D1",
    status,
    payload: { marketing: { campaign_id, channel_key } },
    result: null,
    created_at: "2027-01-05",
  });
  it.each([
    ["no campaign", null, [], false],
    ["a copy being drafted", view([copyOf({ gen_state: "queued" })]), [], true],
    ["a copy whose draft failed", view([copyOf({ gen_state: "failed" })]), [], false],
    ["a picture asked for a copy, running", view([copyOf()]), [imageJob("running")], true],
    ["a picture asked for a copy, done", view([copyOf()]), [imageJob("done")], false],
    ["a picture of another campaign", view([copyOf()]), [imageJob("queued", 8)], false],
    [
      "a picture of a channel it has no copy of",
      view([copyOf()]),
      [imageJob("queued", 7, "ig")],
      false,
    ],
  ])("%s", (_name, shown, jobs, wanted) => {
    expect(generationUnderWay(shown, jobs)).toBe(wanted);
  });
});
