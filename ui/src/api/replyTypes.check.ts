// The reply types of the client modules, checked against the core itself: a
// workspace is driven through the request driver (loomaris-api, named by
// LOOMARIS_API) by calling the client functions, every reply is recorded under
// its function's name, and the recorded replies are written as object literals
// assigned to that function's declared reply type. `tsc --noEmit` on that file
// then fails on a key the type lacks, a key the reply lacks, or a wrong type.
// Run by the ui-reply-types test (vitest.replies.config.ts), not by ui-vitest.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, expect, it } from "vitest";

import * as aiApi from "./ai";
import * as approvalsApi from "./approvals";
import * as costingApi from "./costing";
import * as dispatchApi from "./dispatch";
import * as exportsApi from "./exports";
import * as labApi from "./lab";
import * as marketingApi from "./marketing";
import * as peopleApi from "./people";
import * as productionApi from "./production";
import * as rndApi from "./rnd";
import * as rfqApi from "./rfq";
import * as rndReviewApi from "./rndReview";
import * as salesApi from "./sales";
import * as seasonsApi from "./seasons";
import * as socialApi from "./social";
import * as stockApi from "./stock";
import * as vendorsApi from "./vendors";
import * as workspaceApi from "./workspace";
import { saveBody, sheetCopy } from "./costSheetBodies";

const here = path.dirname(fileURLToPath(import.meta.url));
const uiDir = path.resolve(here, "../..");

// Routes the scenario cannot reach on a workspace of its own, and why.
const NOT_DRIVEN: Record<string, string> = {
  "vendors.syncVendors": "asks the maker's online service, which the driver has none of",
  "dispatch.syncDispatch": "asks the maker's online service, which the driver has none of",
  "ai.startModelDownload": "downloads the model packs from the maker's service",
  "workspace.checkUpdates": "asks the maker's online service, which the driver has none of",
  "workspace.importRestore": "reads a backup file the user picks in a dialog",
  "dispatch.abandonDispatch":
    "only a send to a vendor of the maker's directory waits in the outbox, which needs the service",
  "rfq.rfqThread": "a recipient's thread lives on the maker's service once it is dispatched there",
  "rfq.postRfqThread":
    "a recipient's thread lives on the maker's service once it is dispatched there",
};

// One line out, one line back, in order.
function startDriver(driver: string, workspace: string) {
  const child = spawn(driver, [workspace], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting: ((line: string) => void)[] = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const ask = (request: object) =>
    new Promise<{ status: number; body: unknown }>((resolve) => {
      waiting.push((line) => resolve(JSON.parse(line)));
      child.stdin.write(`${JSON.stringify(request)}\n`);
    });
  return { ask, stop: () => child.kill("SIGTERM") };
}

// The clients reach the core through fetch outside the desktop; here fetch
// is the driver.
function fetchThrough(ask: ReturnType<typeof startDriver>["ask"]): typeof fetch {
  return (async (url: string, init: RequestInit) => {
    const request: Record<string, unknown> = { method: init.method ?? "GET", path: url };
    if (typeof init.body === "string") request.body = JSON.parse(init.body);
    const reply = await ask(request);
    const text = reply.body === null ? "" : JSON.stringify(reply.body);
    return new Response(text, { status: reply.status });
  }) as typeof fetch;
}

interface Recorded {
  name: string;
  reply: unknown;
}
const recorded: Recorded[] = [];

// The module's functions, each recording its reply under "module.function".
function recording<M extends Record<string, unknown>>(area: string, module: M): M {
  const wrapped: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(module)) {
    if (typeof value !== "function") continue;
    wrapped[name] = async (...args: unknown[]) => {
      const reply = await (value as (...a: unknown[]) => Promise<unknown>)(...args);
      recorded.push({ name: `${area}.${name}`, reply });
      return reply;
    };
  }
  return wrapped as M;
}

const ai = recording("ai", aiApi);
const approvals = recording("approvals", approvalsApi);
const costing = recording("costing", costingApi);
const dispatch = recording("dispatch", dispatchApi);
const exportsOf = recording("exports", exportsApi);
const lab = recording("lab", labApi);
const marketing = recording("marketing", marketingApi);
const people = recording("people", peopleApi);
const production = recording("production", productionApi);
const rnd = recording("rnd", rndApi);
const rfq = recording("rfq", rfqApi);
const rndReview = recording("rndReview", rndReviewApi);
const sales = recording("sales", salesApi);
const seasons = recording("seasons", seasonsApi);
const social = recording("social", socialApi);
const stock = recording("stock", stockApi);
const vendors = recording("vendors", vendorsApi);
const workspace = recording("workspace", workspaceApi);

// Every exported function of the client modules, as "module.function".
function clientFunctions(): string[] {
  const names: string[] = [];
  for (const file of readdirSync(here)) {
    if (!file.endsWith(".ts") || file === "client.ts" || file.includes(".check.")) continue;
    const area = file.replace(/\.ts$/, "");
    for (const match of readFileSync(path.join(here, file), "utf8").matchAll(
      /^export const (\w+) = /gm,
    ))
      names.push(`${area}.${match[1]}`);
  }
  return names.sort();
}

// A job's outcome written as the engine's worker would (the driver runs no
// worker): its picture at the output path, the job done in the database.
function deliver(job: { id: number; payload?: unknown }) {
  const output = String((job.payload as { output_path?: unknown }).output_path);
  writeFileSync(output, Buffer.from(PNG_1X1, "base64"));
  const result = JSON.stringify({ status: "done", output, width: 1, height: 1 });
  execFileSync("sqlite3", [
    path.join(root, "ws", "loomaris.db"),
    `UPDATE jobs SET status = 'done', result_json = '${result}' WHERE id = ${job.id}`,
  ]);
}

const PNG_1X1 =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

let root = "";
let driver: ReturnType<typeof startDriver> | null = null;

beforeAll(() => {
  const binary = process.env.LOOMARIS_API;
  if (!binary) throw new Error("LOOMARIS_API names the request driver (build/bin/loomaris-api)");
  root = mkdtempSync(path.join(tmpdir(), "loomaris-reply-types-"));
  driver = startDriver(binary, path.join(root, "ws"));
  globalThis.fetch = fetchThrough(driver.ask);
});

afterAll(() => {
  driver?.stop();
  if (root) rmSync(root, { recursive: true, force: true });
});

// The scenario: a workspace with users, a season, styles, a pack taken
// through its sections, freeze, exports, costing, quotation packets and a
// production order, vendors, the approvals inbox, the team, the board, jobs
// and the settings.
async function drive() {
  const ceo = await people.createUser(
    {
      username: "nadia",
      role: "CEO",
      password: "ceo-password-1",
      must_change: false,
    },
    null,
  );
  const ceoId = (ceo as { id: number }).id;
  const acting = { actor_id: ceoId };
  const designer = await people.createUser(
    {
      username: "dina",
      role: "Designer",
      password: "designer-pass-1",
      must_change: true,
    },
    ceoId,
  );
  const designerId = (designer as { id: number }).id;
  await people.users();
  await people.can(ceoId, "tech_packs", "edit");
  await people.changeUserRole(designerId, { role: "Merchandiser" }, ceoId);
  await people.resetUserPassword(
    designerId,
    {
      password: "designer-pass-2",
      must_change: true,
    },
    ceoId,
  );
  await people.disableUser(designerId, ceoId);
  await people.enableUser(designerId, ceoId);
  await people.modules();
  await people.toggleModule("vendor-programme", { off: false }, ceoId);

  const season = await seasons.createSeason({
    name: "Eid 2027",
    kind: "Eid",
    showroom_date: "2027-01-10",
  });
  await seasons.seasons();
  await seasons.updateSeason(season.id, {
    showroom_date: "2027-01-12",
    target_market: "Dhaka",
    unit_target: 1200,
  });
  const women = await seasons.createCategory({ name: "Women" });
  await seasons.updateCategory(women.id, { share_pct: 40 });
  const kids = await seasons.createCategory({ name: "Kids" });
  await seasons.categories();
  await seasons.normalizeMix();
  await seasons.seasonPlan(season.id);
  await seasons.archiveCategory(kids.id);
  const winter = await seasons.createSeason({ name: "Winter 2026" });
  await seasons.closeSeason(winter.id);
  const style = await seasons.createStyle({
    season_id: season.id,
    code: "EP-01",
    name: "Eid Panjabi",
    category_id: women.id,
  });
  await seasons.styles(season.id);

  const chart = await seasons.createSizeChart(
    {
      name: "House fit",
      unit: "cm",
      sizes: ["S", "M", "L"],
      poms: [{ code: "ZZ", name: "Hem width", values: { S: 50, M: 50, L: 50 } }],
      ratios: {},
    },
    ceoId,
  );
  await seasons.sizeCharts({ include_archived: "1" });
  await seasons.updateSizeChart(chart.id, { name: "House fit 2" }, ceoId);

  const file = await seasons.addBoardFile({
    kind: "reference",
    name: "dot.png",
    data_base64: PNG_1X1,
  });
  await seasons.boardFiles("reference");
  await seasons.deleteBoardFile(file.id);

  // The pack: made by hand for the style, its starter content completed so it can freeze.
  const packId = (
    await lab.createTechPack(style.id, { source: "human", size_set: ["S", "M", "L"] }, null)
  ).id;
  await lab.techPacks();
  await lab.styleTechPack(style.id);
  const pack = await lab.techPack(packId);
  const strip = (record: object, keys: string[]) =>
    Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));
  await lab.updatePackSection(
    packId,
    "callouts",
    {
      callouts: (pack.callouts ?? [])
        .filter((c) => c.construction_op_id || (c.bom_line_ids ?? []).length)
        .map((c) => strip(c, ["id"])),
    },
    ceoId,
  );
  await lab.updatePackSection(
    packId,
    "bom",
    {
      bom: (pack.bom ?? []).map((line, i) => ({
        ...strip(line, ["id", "line_total_minor"]),
        unit_cost_minor: i === 0 ? 35000 : 500,
        currency: "BDT",
        supplier_name: "Mills",
      })),
    },
    ceoId,
  );
  await lab.updatePackSection(
    packId,
    "colourways",
    {
      colourways: [{ name: "Sand" }, { name: "Ink" }],
    },
    ceoId,
  );
  await lab.updateTechPack(
    packId,
    {
      base_size: pack.base_size ?? "M",
      measurement_condition: null,
    },
    ceoId,
  );
  const pom = (pack.poms ?? [])[0];
  await lab.regradePackPoms(
    packId,
    {
      code: pom.code ?? "",
      base_size: pom.base_size ?? "M",
      grade_value: 1,
      values: { M: 40 },
    },
    ceoId,
  );
  await lab.applySizeChart(packId, { chart_id: chart.id, mode: "merge" }, ceoId);
  await lab.validateTechPack(packId);
  await lab.freezeTechPackVersion(packId, { change_summary: "First issue" }, ceoId);
  const versions = await lab.techPackVersions(packId);
  const frozen = versions.versions.find((version) => version.is_frozen)!;
  await lab.techPackVersion(packId, frozen.id);
  await lab.techPackRevisions(packId);
  await exportsOf.exportTechPackPdf(
    packId,
    {
      commercial: false,
      version_id: frozen.id,
    },
    ceoId,
  );
  await exportsOf.techPackExports(packId);

  const sheet = await costing.createCostSheet(
    style.id,
    {
      currency: "BDT",
      version_id: frozen.id,
    },
    ceoId,
  );
  await costing.costSheets(style.id);
  await costing.styleCostSummary(style.id);
  const edited = saveBody(sheetCopy(sheet));
  if ("problem" in edited) throw new Error(edited.problem);
  await costing.updateCostSheet(sheet.id, { ...edited.body }, ceoId);
  await costing.calculateCostSheet(sheet.id, ceoId);
  await costing.approveCostSheet(sheet.id, { update_style_target_price: false }, ceoId);

  await lab.approveTechPack(packId, { for: "bulk" }, ceoId);
  await exportsOf.downloadTechPack(packId, { commercial: false }, ceoId);
  await lab.unlockTechPack(packId, ceoId);
  await lab.approveTechPack(packId, { for: "bulk" }, ceoId);

  const factory = await vendors.createVendor({ name: "Dhaka Stitch", kind: "Factory" });
  await vendors.vendors();
  await vendors.recordVendorQc(factory.id, { result: "pass", note: "clean seams" });
  await vendors.vendorQcHistory(factory.id);

  const latest = (await lab.techPackVersions(packId)).versions.filter((v) => v.is_frozen);
  const packet = await rfq.createRfqPacket(
    packId,
    {
      version_id: latest[latest.length - 1].id,
      packet_type: "bulk",
      quantity_total: 600,
    },
    ceoId,
  );
  await rfq.rfqPackets(packId);
  await rfq.updateRfqPacket(
    packet.id,
    {
      terms: "FOB Chattogram",
      notes: "",
      response_due_date: null,
    },
    ceoId,
  );
  await rfq.addRfqRecipients(packet.id, { vendor_ids: [factory.id] }, ceoId);
  await rfq.exportRfqPdf(packet.id, { commercial: false }, ceoId);
  const view = await rfq.rfqPacket(packet.id);
  const recipient = view.recipients![0];
  await rfq.sendRfq(packet.id, { recipient_ids: [recipient.id] }, ceoId);
  await dispatch.dispatchOutbox();
  await rfq.setRfqRecipientStatus(recipient.id, { status: "accepted" }, ceoId);
  await rfq.addRfqQuote(
    recipient.id,
    {
      unit_cost_minor: 45050,
      lead_days: 21,
      moq: 300,
    },
    ceoId,
  );

  // The accepted quote becomes an order; a direct one beside it is moved on
  // and completed, and its pieces land in stock.
  await production.createProductionOrder({ rfq_recipient_id: recipient.id }, ceoId);
  const direct = await production.createProductionOrder(
    {
      vendor_id: factory.id,
      version_id: latest[latest.length - 1].id,
      order_kind: "bulk",
      quantity_total: 12,
      unit_cost_minor: 40000,
      currency: "BDT",
      due_date: "2027-01-05",
    },
    ceoId,
  );
  await production.productionOrders({ vendor_id: factory.id });
  const placed = await production.productionOrder(direct.id);
  await production.updateProductionQuantities(
    direct.id,
    {
      quantities: [{ id: placed.quantities[0].id, quantity: placed.quantities[0].quantity + 1 }],
    },
    ceoId,
  );
  await production.updateProductionMilestones(
    direct.id,
    {
      milestones: [
        {
          milestone_key: placed.milestones[0].milestone_key,
          actual_date: "2027-01-02",
          state: "done",
        },
      ],
    },
    ceoId,
  );
  await production.moveProductionOrderVersion(direct.id, { version_id: frozen.id }, ceoId);
  await production.transitionProductionOrder(direct.id, { status: "in_production" }, ceoId);
  await production.recordProductionQc(direct.id, { stage: "inline", result: "pass" }, ceoId);
  await production.transitionProductionOrder(direct.id, { status: "qc_pending" }, ceoId);
  await production.recordProductionQc(
    direct.id,
    {
      stage: "final",
      result: "fail",
      note: "open seams",
    },
    ceoId,
  );

  await stock.stockGrn(
    {
      season_id: Number(season.id),
      style_id: style.id,
      colourway: "Sand",
      size_label: "M",
      qty: 10,
      bin: "A-1",
    },
    ceoId,
  );
  const [row] = (await stock.stock(season.id)).stock;
  await stock.stockAdjust(row.id, { qty_delta: -1, reason: "shelf count" }, ceoId);
  await stock.stockMovements(row.id);
  const sale = await sales.createSalesOrder(
    {
      customer_name: "Rina",
      channel: "facebook",
      pay_state: "cod_due",
      lines: [
        {
          style_id: style.id,
          colourway: "Sand",
          unit_price_minor: 250000,
          sizes: [{ size_label: "M", qty: 2 }],
        },
      ],
    },
    ceoId,
  );
  await sales.salesOrders(season.id);
  await sales.salesKpis(season.id, true);
  const saleId = sale.sales_order.id;
  await sales.salesOrder(saleId);
  await sales.confirmSalesOrder(saleId, ceoId);
  await sales.shipSalesOrder(saleId, ceoId);
  await sales.deliverSalesOrder(saleId, ceoId);
  await sales.setSalesOrderPay(saleId, { pay_state: "cod_received" }, ceoId);
  await sales.recordSalesReturn(
    saleId,
    {
      condition: "resellable",
      reason: "too small",
      lines: [
        { line_id: sale.sales_order.lines[0].id, size_label: "M", qty: 1, condition: "resellable" },
      ],
    },
    ceoId,
  );
  await sales.salesReturns(saleId);
  await sales.salesInvoice(saleId, "Meghna Wear");
  const unsized = await sales.createSalesOrder(
    {
      customer_name: "Shila",
      channel: "showroom",
      pay_state: "showroom_cash",
      lines: [
        {
          style_id: style.id,
          colourway: "Ink",
          size_unspecified: true,
          qty: 1,
          unit_price_minor: 180000,
        },
      ],
    },
    ceoId,
  );
  await sales.cancelSalesOrder(unsized.sales_order.id, ceoId);
  await stock.salesSellThrough(season.id);

  // The season reviewed, its style carried into a later season, the
  // experiment log, and match requests in each state the engine leaves.
  const later = await seasons.createSeason({ name: "Eid 2028", kind: "Eid" });
  await rndReview.upsertRndDecision(
    {
      style_id: style.id,
      from_season_id: Number(season.id),
      decision: "carry_over",
      target_season_id: Number(later.id),
      note: "sold out early",
    },
    ceoId,
  );
  const reviewed = await rndReview.rndReview(season.id);
  const saved = reviewed.review.styles[0].decision!;
  await rndReview.carryRndDecision(saved.id, ceoId);
  await rndReview.rndReview(season.id);
  const experiment = await rndReview.createRndExperiment(
    {
      title: "Ecru colourway test",
      hypothesis: "ecru sells past sand",
      season_id: Number(season.id),
      style_id: style.id,
    },
    ceoId,
  );
  await rndReview.createRndExperiment({ title: "Price point" }, ceoId);
  await rndReview.updateRndExperiment(
    experiment.experiment.id,
    {
      status: "concluded",
      outcome: "it did",
    },
    ceoId,
  );
  await rndReview.rndExperiments();
  await matchRequestsInEveryState(ceoId);
  await rndReview.rndSwatches();
  await rndReview.rndMatchRequests();

  // A campaign of the style: a channel added and removed, a copy approved and
  // posted, a picture attached and cleared, a draft asked of the engine so
  // the view carries its fact pack, and a template rendered.
  const tiktok = (await marketing.createMarketingChannel({ name: "TikTok" }, ceoId)).channels.find(
    (channel) => channel.name === "TikTok",
  )!;
  await marketing.marketingChannels();
  const opened = await marketing.createMarketingCampaign(
    {
      season_id: Number(season.id),
      style_id: style.id,
      name: "Eid drop",
      extra_info: "10% launch offer",
    },
    ceoId,
  );
  const campaignId = opened.campaign.id;
  await marketing.marketingCampaigns(season.id);
  await marketing.updateMarketingCampaign(
    campaignId,
    {
      name: "Eid drop 2",
      extra_info: null,
      checklist: [{ label: "Book the shoot", done: true }],
    },
    ceoId,
  );
  await marketing.setMarketingCopy(campaignId, "fb", { text: "Eid is here." }, ceoId);
  await marketing.approveMarketingCopy(campaignId, "fb", { text: "Eid is here." }, ceoId);
  await marketing.markMarketingCopyPosted(campaignId, "fb", ceoId);
  const poster = await ai.createJob("design", "LMR·D1", {
    prompt: "an Eid poster",
    width: 512,
    height: 512,
  });
  deliver(poster);
  await marketing.attachMarketingCopyImage(
    campaignId,
    "ig",
    {
      job_id: Number(poster.id),
    },
    ceoId,
  );
  await fetch(`/api/v1/marketing/campaigns/${campaignId}/copies/ig/generate`, {
    method: "POST",
    body: JSON.stringify(acting),
  });
  await marketing.marketingCampaign(campaignId);
  await marketing.attachMarketingCopyImage(campaignId, "ig", { clear: true }, ceoId);
  await marketing.deleteMarketingChannel(tiktok.id, ceoId);
  const note = await marketing.createMessageTemplate(
    {
      name: "Launch note",
      text: "{style} at {price}",
    },
    ceoId,
  );
  await marketing.messageTemplates();
  await marketing.updateMessageTemplate(
    note.template.id,
    {
      name: "Launch note 2",
      text: "{style} from {brand}",
    },
    ceoId,
  );
  await marketing.renderMessageTemplate(note.template.id, {
    style_id: style.id,
    brand_name: "Meghna Wear",
  });
  await marketing.deleteMessageTemplate(note.template.id, ceoId);

  // The approvals inbox, filled: a campaign's copy and a social post with
  // words, and a post scheduled for today; each is then decided or recorded
  // posted from the inbox.
  await approvals.approvalsPending();
  const launch = await marketing.createMarketingCampaign(
    {
      season_id: Number(season.id),
      style_id: style.id,
    },
    ceoId,
  );
  await marketing.setMarketingCopy(
    launch.campaign.id,
    "fb",
    {
      text: "Eid Panjabi — in the showroom\nfrom the 12th.",
    },
    ceoId,
  );
  const calendar = await social.socialDays(new Date().getUTCFullYear());
  const [drafted, due] = calendar.days;
  const thisYear = { year: calendar.year };
  await social.setSocialPost(drafted.id, { ...thisYear, text: "Eid greetings" }, ceoId);
  await social.setSocialPost(due.id, { ...thisYear, text: "Out today" }, ceoId);
  await social.approveSocialPost(due.id, { ...thisYear, text: "Out today" }, ceoId);
  await social.scheduleSocialPost(due.id, { ...thisYear, scheduled_for: calendar.today }, ceoId);
  const inbox = await approvals.approvalsPending();
  await approvals.decideMarketingApproval(
    inbox.marketing_copies![0].copy_id,
    {
      decision: "approve",
      text: inbox.marketing_copies![0].text,
    },
    ceoId,
  );
  await approvals.decideSocialApproval(
    inbox.social_posts![0].post_id,
    {
      decision: "reject",
      note: "a warmer greeting",
    },
    ceoId,
  );
  await social.markSocialPostPosted(inbox.due_social_posts![0].day_id, thisYear, ceoId);

  // The R&D Lab's market side: a pack imported twice, a trend spotted by
  // hand, and an item priced against a competitor, linked and unlinked.
  const trendPack = {
    pack: "SS27",
    period: "Spring 2027",
    trends: [{ title: "Linen", signal: "rising", note: "mills report demand" }, { title: "Ecru" }],
  };
  await rnd.importRndTrendPack({ pack: trendPack, source_file: "ss27.json" }, ceoId);
  await rnd.importRndTrendPack({ pack: trendPack, source_file: "again.json" }, ceoId);
  const spotted = await rnd.createRndTrend({ title: "Block prints" }, ceoId);
  await rnd.rndTrends();
  await rnd.rndTrendPacks();
  await rnd.deleteRndTrend(spotted.trend.id, ceoId);
  const compared = await rnd.createRndCompItem({ name: "Panjabi", style_id: style.id }, ceoId);
  const compId = compared.item.id;
  await rnd.createRndCompItem({ name: "Kurta" }, ceoId);
  await rnd.setRndCompPrice(
    compId,
    1,
    {
      price_minor: 250000,
      observed_on: "2026-12-01",
    },
    ceoId,
  );
  await rnd.setRndCompPrice(compId, 2, { price_minor: 240000 }, ceoId);
  await rnd.updateRndCompItem(compId, { ours_override_minor: 260000 }, ceoId);
  await rnd.rndCompItems();
  await rnd.clearRndCompPrice(compId, 2, ceoId);
  await rnd.updateRndCompItem(compId, { style_id: null, ours_override_minor: null }, ceoId);
  await rnd.deleteRndCompItem(compId, ceoId);

  const band = await people.createTeamRoleBand(
    {
      name: "Senior designer",
      salary_minor: 4500000,
      currency: "BDT",
    },
    ceoId,
  );
  const member = await people.createTeamMember({
    display_name: "Rima",
    designation: "Designer",
    band: band.name,
    joined_date: "2026-01-05",
    designer_assignable: true,
    designs_count: 0,
    user_id: null,
    status: "active",
    salary_minor: 4500000,
    currency: "BDT",
    ...acting,
  });
  await people.updateTeamMember(member.id, {
    display_name: "Rima K",
    designation: "Designer",
    band: band.name,
    joined_date: "2026-01-05",
    designer_assignable: true,
    designs_count: 2,
    user_id: null,
    status: "active",
    ...acting,
  });
  await people.teamMembers(ceoId);
  await people.teamRoleBands();
  await people.setTeamPayVisibility(designerId, true, ceoId);
  await people.teamPayGrants();

  await ai.models();
  const job = await ai.createJob("design", "LMR·D1", {
    prompt: "a festive panjabi",
    width: 512,
    height: 512,
  });
  await ai.jobs();
  await ai.bridgeStatus();
  await ai.cancelJob(job.id);

  // A delivered design becomes a pack; a delivered AI edit becomes its cover.
  const design = await ai.createJob("design", "LMR·D1", {
    prompt: "a striped polo",
    width: 512,
    height: 512,
  });
  deliver(design);
  const imported = await lab.importLabDesign({
    job_id: Number(design.id),
    season_id: Number(season.id),
    ...acting,
  });
  const importedId = imported.tech_pack!.id!;
  await lab.aiEditTechPack(importedId, { instruction: "deeper collar" }, ceoId);
  const listed = (await ai.jobs()).jobs;
  const edit = listed.find((one) => one.id > design.id)!;
  if (!edit)
    throw new Error(
      `no AI edit job among ${JSON.stringify(listed.map((one) => [one.id, one.kind, one.status]))}`,
    );
  deliver(edit);
  await lab.linkPackAsset(importedId, {
    job_id: Number(edit.id),
    role: "cover_render",
    sort_order: -1,
    ...acting,
  });

  // A day of the workspace's own with its post taken from draft to posted,
  // a built-in day's post with the delivered design as its picture.
  const anniversary = await social.createSocialDay(
    {
      name: "Brand Anniversary",
      date: "2030-05-10",
      prompt: "thank-you tone",
    },
    ceoId,
  );
  const dayId = anniversary.day.id;
  const year = { year: 2030 };
  await social.setSocialPost(
    dayId,
    {
      ...year,
      idea: "ten years",
      text: "Thank you",
      platform_label: null,
    },
    ceoId,
  );
  await social.approveSocialPost(dayId, { ...year, text: "Thank you" }, ceoId);
  await social.scheduleSocialPost(dayId, { ...year, scheduled_for: "2030-05-01" }, ceoId);
  await social.setSocialPost(dayId, { ...year, return_to_draft: true }, ceoId);
  await social.approveSocialPost(dayId, { ...year, text: "Thank you" }, ceoId);
  await social.scheduleSocialPost(dayId, { ...year, scheduled_for: "2030-05-01" }, ceoId);
  await social.markSocialPostPosted(dayId, year, ceoId);
  const builtIn = (await social.socialDays(2030)).days.find((day) => !day.custom)!;
  await social.setSocialPost(builtIn.id, { ...year, image_job_id: Number(design.id) }, ceoId);
  await social.socialDays(2030);
  await social.setSocialPost(builtIn.id, { ...year, clear_image: true }, ceoId);
  await social.deleteSocialDay(dayId, ceoId);

  await workspace.createBackup({ app_version: "1.1.8" }, ceoId);
  const [kept] = (await workspace.backups()).backups;
  await workspace.stageRestore({ file_name: kept.file_name }, ceoId);
  await workspace.pendingRestore();
  await workspace.cancelRestore(ceoId);
  await workspace.createSupportBundle({ app_version: "1.1.8" }, ceoId);
  await workspace.updateState("1.1.8");

  await people.session();
  await people.sessionEnable(ceoId);
  // The designer's password was reset to be changed at the next sign-in.
  await people.sessionLogin({ username: "dina", password: "designer-pass-2" });
  await people.sessionChangePassword({ new_password: "designer-pass-3" });
  await people.sessionLogout();
  await people.sessionLogin({ username: "nadia", password: "ceo-password-1" });
  await people.sessionDisable(ceoId);
}

// A swatch in the library and three match requests on it through the core,
// their jobs then left queued, failed by the engine, and done with a ranked
// result, written as the engine's worker would (the driver runs none).
async function matchRequestsInEveryState(actorId: number) {
  const sql = (statement: string) =>
    execFileSync("sqlite3", [path.join(root, "ws", "loomaris.db"), statement], {
      encoding: "utf8",
    }).trim();
  const asset = (kind: string, name: string) =>
    sql(
      `INSERT INTO assets (kind, path, original_name) VALUES ('${kind}', '${path.join(root, "ws", "generations", name)}', '${name}') RETURNING id`,
    );
  const swatch = Number(asset("swatch_image", "navy.png"));
  const render = asset("design_render", "render.png");
  const outcomes = [
    ["queued", "NULL"],
    ["failed", `'{"error":{"code":"engine_error","message":"out of memory"}}'`],
    ["done", `'{"results":[{"asset_id":${render},"score":0.8},{"asset_id":999,"score":"high"}]}'`],
  ];
  for (const [status, result] of outcomes) {
    const response = await fetch("/api/v1/rnd/match-requests", {
      method: "POST",
      body: JSON.stringify({ swatch_asset_id: swatch, actor_id: actorId }),
    });
    const posted = (await response.json()) as { match_request: { job_id: number } };
    sql(
      `UPDATE jobs SET status = '${status}', result_json = ${result} WHERE id = ${posted.match_request.job_id}`,
    );
  }
}

// The recorded replies as declarations of their functions' reply types.
function checkSource(): string {
  const modules = [
    "ai",
    "approvals",
    "costing",
    "dispatch",
    "exports",
    "lab",
    "marketing",
    "people",
    "production",
    "rnd",
    "rfq",
    "rndReview",
    "sales",
    "seasons",
    "social",
    "stock",
    "vendors",
    "workspace",
  ];
  const imports = modules.map(
    (area) => `import type * as ${area} from ${JSON.stringify(path.join(here, area))};`,
  );
  const checks = recorded.map(
    ({ name, reply }, i) =>
      `// ${name}\nexport const reply${i}: Awaited<ReturnType<typeof ${name}>> = ${JSON.stringify(reply, null, 2)};`,
  );
  return `${imports.join("\n")}\n\n${checks.join("\n\n")}\n`;
}

// tsc's report with each error on the recorded replies named by its call.
function namedErrors(report: string, source: string): string {
  const lines = source.split("\n");
  return report.replace(/[^\s(]*replies\.ts\((\d+),\d+\)/g, (_all, line: string) => {
    for (let at = Number(line) - 1; at >= 0; at--) {
      const call = /^\/\/ (\S+)$/.exec(lines[at]);
      if (call) return `reply of ${call[1]} (line ${line})`;
    }
    return `line ${line}`;
  });
}

it("drives every route of the client modules and every reply fits its type", async () => {
  await drive();

  const driven = new Set(recorded.map((entry) => entry.name));
  const missed = clientFunctions().filter((name) => !driven.has(name) && !(name in NOT_DRIVEN));
  expect(missed, "client functions the scenario does not call").toEqual([]);

  const folder = mkdtempSync(path.join(tmpdir(), "loomaris-reply-check-"));
  try {
    const source = checkSource();
    writeFileSync(path.join(folder, "replies.ts"), source);
    // A copy to read when the check fails: LOOMARIS_REPLY_CHECK_KEEP names it.
    const keep = process.env.LOOMARIS_REPLY_CHECK_KEEP;
    if (keep) writeFileSync(keep, JSON.stringify(recorded));
    writeFileSync(
      path.join(folder, "tsconfig.json"),
      JSON.stringify({
        extends: path.join(uiDir, "tsconfig.json"),
        compilerOptions: { types: [], noUnusedLocals: false },
        // The interface's declarations of its asset imports come along.
        include: [path.join(folder, "replies.ts"), path.join(uiDir, "src/*.d.ts")],
      }),
    );
    const tsc = spawnSync(
      process.execPath,
      [path.join(uiDir, "node_modules/typescript/bin/tsc"), "--noEmit", "-p", folder],
      { encoding: "utf8" },
    );
    const report = namedErrors(`${tsc.stdout}${tsc.stderr}`, source);
    expect(report, "tsc on the recorded replies").toBe("");
    expect(tsc.status).toBe(0);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}, 120_000);
