// One named operation per route the interface uses. Path ids come first, then
// the body or the query values. An operation whose reply a screen reads names
// its reply type; the others reply `unknown` until a screen reads them.
import { apiRequest, buildFormQuery, buildQuery, optionalParam, type Body } from "./api";
import type * as R from "./replies";
import type { SeasonRecord } from "./seasons";

type Id = string | number;
type Filters = Record<string, string | number | boolean | null | undefined>;

const get = <T = unknown>(path: string) => apiRequest<T>("GET", path);
const post = <T = unknown>(path: string, body?: Body) => apiRequest<T>("POST", path, body);
const put = <T = unknown>(path: string, body?: Body) => apiRequest<T>("PUT", path, body);
const del = <T = unknown>(path: string, body?: Body) => apiRequest<T>("DELETE", path, body);
const seg = (value: Id) => String(value);

export const apiOps = {
  // Modules and models
  modules: () => get<R.ModulesReply>("/modules"),
  toggleModule: (key: string, body: Body) =>
    post<R.ModulesReply>(`/modules/${seg(key)}/toggle`, body),
  models: () => get<R.ModelStatus>("/models"),
  startModelDownload: () => post<R.ModelStatus>("/models/download"),

  // Seasons, planner, categories and styles
  seasons: () => get<R.SeasonsReply>("/seasons"),
  createSeason: (body: Body) => post<SeasonRecord>("/seasons", body),
  closeSeason: (id: Id) => post<SeasonRecord>(`/seasons/${seg(id)}/close`),
  updateSeason: (id: Id, body: Body) => put<SeasonRecord>(`/seasons/${seg(id)}`, body),
  seasonPlan: (season: Id) => get<R.PlanReply>(`/planner/plan?season=${season}`),
  normalizeMix: () => post<R.CategoriesReply>("/planner/normalize", {}),
  categories: () => get<R.CategoriesReply>("/categories"),
  createCategory: (body: Body) => post<R.Category>("/categories", body),
  updateCategory: (id: Id, body: Body) => put<R.Category>(`/categories/${seg(id)}`, body),
  archiveCategory: (id: Id) => post<R.Category>(`/categories/${seg(id)}/archive`, {}),
  styles: (season: Id) => get<R.StylesReply>(`/styles?season=${season}`),
  createStyle: (body: Body) => post<R.Style>("/styles", body),

  // Size charts and studio board
  sizeCharts: (filters: Filters = {}) =>
    get<R.SizeChartsReply>(`/size-charts${buildQuery(filters)}`),
  sizeChart: (id: Id) => get<R.SizeChart>(`/size-charts/${seg(id)}`),
  createSizeChart: (body: Body) => post<R.SizeChart>("/size-charts", body),
  updateSizeChart: (id: Id, body: Body) => put<R.SizeChart>(`/size-charts/${seg(id)}`, body),
  boardFiles: (kind?: string) => get<R.BoardReply>(`/studio/board${optionalParam("kind", kind)}`),
  addBoardFile: (body: Body) => post<R.BoardFile>("/studio/board", body),
  deleteBoardFile: (id: Id) => del(`/studio/board/${seg(id)}`),

  // Tech packs
  techPacks: (filters: Filters = {}) => get<R.TechPacksReply>(`/tech-packs${buildQuery(filters)}`),
  techPack: (id: Id) => get<R.PackView>(`/tech-packs/${seg(id)}`),
  styleTechPack: (styleId: Id) => get(`/styles/${seg(styleId)}/tech-pack`),
  createTechPack: (styleId: Id, body: Body) => post(`/styles/${seg(styleId)}/tech-pack`, body),
  updateTechPack: (id: Id, body: Body) => put<Partial<R.PackView>>(`/tech-packs/${seg(id)}`, body),
  setTechPackStatus: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/status`, body),
  lockTechPack: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/lock`, body),
  unlockTechPack: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/unlock`, body),
  approveTechPack: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/approve`, body),
  downloadTechPack: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/download`, body),
  aiEditTechPack: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/ai-edit`, body),
  techPackRevisions: (id: Id) => get<R.RevisionsReply>(`/tech-packs/${seg(id)}/revisions`),
  validateTechPack: (id: Id) => get<R.ValidationReport>(`/tech-packs/${seg(id)}/validate`),
  freezeTechPackVersion: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/versions`, body),
  techPackVersions: (id: Id) => get<R.VersionsReply>(`/tech-packs/${seg(id)}/versions`),
  techPackVersion: (id: Id, versionId: Id) =>
    get<R.VersionReply>(`/tech-packs/${seg(id)}/versions/${seg(versionId)}`),
  exportTechPackPdf: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/exports/pdf`, body),
  techPackExports: (id: Id) => get(`/tech-packs/${seg(id)}/exports`),
  exportAsset: (id: Id) => get(`/exports/${seg(id)}`),
  updatePackSection: (id: Id, section: string, body: Body) =>
    put<R.PackView>(`/tech-packs/${seg(id)}/${section}`, body),
  regradePackPoms: (id: Id, body: Body) =>
    post<{ values?: Record<string, number> }>(`/tech-packs/${seg(id)}/poms/regrade`, body),
  applySizeChart: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/apply-chart`, body),
  linkPackAsset: (id: Id, body: Body) => post(`/tech-packs/${seg(id)}/assets`, body),
  importLabDesign: (body: Body) => post("/lab/import", body),

  // Costing
  costSheets: (styleId: Id) => get<R.CostSheetsReply>(`/styles/${seg(styleId)}/cost-sheets`),
  createCostSheet: (styleId: Id, body: Body) =>
    post<R.CostSheet>(`/styles/${seg(styleId)}/cost-sheets`, body),
  styleCostSummary: (styleId: Id) => get<R.CostSummary>(`/styles/${seg(styleId)}/cost-summary`),
  costSheet: (id: Id) => get<R.CostSheet>(`/cost-sheets/${seg(id)}`),
  updateCostSheet: (id: Id, body: Body) => put<R.CostSheet>(`/cost-sheets/${seg(id)}`, body),
  calculateCostSheet: (id: Id, body: Body) =>
    post<R.CostSheet>(`/cost-sheets/${seg(id)}/calculate`, body),
  approveCostSheet: (id: Id, body: Body) =>
    post<R.CostSheet>(`/cost-sheets/${seg(id)}/approve`, body),

  // Quotation packets and dispatch
  rfqPackets: (packId: Id) => get(`/tech-packs/${seg(packId)}/rfq-packets`),
  createRfqPacket: (packId: Id, body: Body) => post(`/tech-packs/${seg(packId)}/rfq-packets`, body),
  rfqPacket: (id: Id) => get(`/rfq-packets/${seg(id)}`),
  updateRfqPacket: (id: Id, body: Body) => put(`/rfq-packets/${seg(id)}`, body),
  addRfqRecipients: (id: Id, body: Body) => post(`/rfq-packets/${seg(id)}/recipients`, body),
  exportRfqPdf: (id: Id, body: Body) => post(`/rfq-packets/${seg(id)}/exports/pdf`, body),
  sendRfq: (id: Id, body: Body) => post(`/rfq-packets/${seg(id)}/send`, body),
  rfqThread: (id: Id, recipientId: Id) =>
    get(`/rfq-packets/${seg(id)}/recipients/${seg(recipientId)}/thread`),
  postRfqThread: (id: Id, recipientId: Id, body: Body) =>
    post(`/rfq-packets/${seg(id)}/recipients/${seg(recipientId)}/thread`, body),
  setRfqRecipientStatus: (recipientId: Id, body: Body) =>
    post(`/rfq-recipients/${seg(recipientId)}/status`, body),
  addRfqQuote: (recipientId: Id, body: Body) =>
    post(`/rfq-recipients/${seg(recipientId)}/quotes`, body),
  dispatchOutbox: () => get("/dispatch/outbox"),
  syncDispatch: () => post("/dispatch/sync", {}),
  abandonDispatch: (id: Id, body: Body) => post(`/dispatch/outbox/${seg(id)}/abandon`, body),

  // Vendors
  vendors: () => get<R.VendorsReply>("/vendors"),
  syncVendors: () => post<R.VendorSyncReply>("/vendors/sync"),
  createVendor: (body: Body) => post<R.Vendor>("/vendors", body),
  recordVendorQc: (id: Id, body: Body) => post<R.VendorQcRecorded>(`/vendors/${seg(id)}/qc`, body),
  vendorQcHistory: (id: Id) => get<R.VendorQcHistory>(`/vendors/${seg(id)}/qc`),

  // Production and stock
  productionOrders: (filters: Filters = {}) => get(`/production/orders${buildFormQuery(filters)}`),
  createProductionOrder: (body: Body) => post("/production/orders", body),
  productionOrder: (id: Id) => get(`/production/orders/${seg(id)}`),
  transitionProductionOrder: (id: Id, body: Body) =>
    post(`/production/orders/${seg(id)}/transition`, body),
  updateProductionQuantities: (id: Id, body: Body) =>
    post(`/production/orders/${seg(id)}/quantities`, body),
  updateProductionMilestones: (id: Id, body: Body) =>
    post(`/production/orders/${seg(id)}/milestones`, body),
  recordProductionQc: (id: Id, body: Body) => post(`/production/orders/${seg(id)}/qc`, body),
  moveProductionOrderVersion: (id: Id, body: Body) =>
    post(`/production/orders/${seg(id)}/version`, body),
  productionOrderReceipt: (id: Id) => get(`/production/orders/${seg(id)}/receipt`),
  stock: (seasonId?: Id) => get(`/stock${optionalParam("season_id", seasonId)}`),
  stockMovements: (id: Id) => get(`/stock/${seg(id)}/movements`),
  stockGrn: (body: Body) => post("/stock/grn", body),
  stockAdjust: (id: Id, body: Body) => post(`/stock/${seg(id)}/adjust`, body),

  // Sales
  salesOrders: (filters: Filters = {}) => get(`/sales/orders${buildQuery(filters)}`),
  createSalesOrder: (body: Body) => post("/sales/orders", body),
  salesOrder: (id: Id) => get(`/sales/orders/${seg(id)}`),
  confirmSalesOrder: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/confirm`, body),
  shipSalesOrder: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/ship`, body),
  deliverSalesOrder: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/deliver`, body),
  cancelSalesOrder: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/cancel`, body),
  setSalesOrderPay: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/pay`, body),
  recordSalesReturn: (id: Id, body: Body) => post(`/sales/orders/${seg(id)}/returns`, body),
  salesReturns: (id: Id) => get(`/sales/orders/${seg(id)}/returns`),
  salesInvoice: (id: Id, brandName?: string) =>
    get(`/sales/orders/${seg(id)}/invoice${optionalParam("brand_name", brandName)}`),
  salesKpis: (filters: Filters = {}) => get(`/sales/kpis${buildQuery(filters)}`),
  salesSellThrough: (seasonId?: Id) =>
    get(`/sales/sell-through${optionalParam("season_id", seasonId)}`),

  // Marketing, templates, approvals and social
  marketingCampaigns: (seasonId?: Id) =>
    get(`/marketing/campaigns${optionalParam("season_id", seasonId)}`),
  createMarketingCampaign: (body: Body) => post("/marketing/campaigns", body),
  marketingCampaign: (id: Id) => get(`/marketing/campaigns/${seg(id)}`),
  updateMarketingCampaign: (id: Id, body: Body) => put(`/marketing/campaigns/${seg(id)}`, body),
  marketingChannels: () => get("/marketing/channels"),
  createMarketingChannel: (body: Body) => post("/marketing/channels", body),
  deleteMarketingChannel: (id: Id, body: Body) => del(`/marketing/channels/${seg(id)}`, body),
  setMarketingCopy: (id: Id, copyId: Id, body: Body) =>
    put(`/marketing/campaigns/${seg(id)}/copies/${seg(copyId)}`, body),
  generateMarketingCopy: (id: Id, copyId: Id, body: Body) =>
    post(`/marketing/campaigns/${seg(id)}/copies/${seg(copyId)}/generate`, body),
  approveMarketingCopy: (id: Id, copyId: Id, body: Body) =>
    post(`/marketing/campaigns/${seg(id)}/copies/${seg(copyId)}/approve`, body),
  markMarketingCopyPosted: (id: Id, copyId: Id, body: Body) =>
    post(`/marketing/campaigns/${seg(id)}/copies/${seg(copyId)}/mark-posted`, body),
  attachMarketingCopyImage: (id: Id, copyId: Id, body: Body) =>
    post(`/marketing/campaigns/${seg(id)}/copies/${seg(copyId)}/attach-image`, body),
  messageTemplates: () => get("/message-templates"),
  createMessageTemplate: (body: Body) => post("/message-templates", body),
  updateMessageTemplate: (id: Id, body: Body) => put(`/message-templates/${seg(id)}`, body),
  deleteMessageTemplate: (id: Id, body: Body) => del(`/message-templates/${seg(id)}`, body),
  renderMessageTemplate: (id: Id, body: Body) => post(`/message-templates/${seg(id)}/render`, body),
  approvalsPending: () => get("/approvals/pending"),
  decideMarketingApproval: (id: Id, body: Body) => post(`/approvals/marketing/${seg(id)}`, body),
  decideSocialApproval: (id: Id, body: Body) => post(`/approvals/social/${seg(id)}`, body),
  socialDays: (year?: Id) => get(`/social/days${optionalParam("year", year)}`),
  createSocialDay: (body: Body) => post("/social/days", body),
  deleteSocialDay: (id: Id, body: Body) => del(`/social/days/${seg(id)}`, body),
  setSocialPost: (id: Id, body: Body) => put(`/social/posts/${seg(id)}`, body),
  generateSocialPost: (id: Id, body: Body) => post(`/social/posts/${seg(id)}/generate`, body),
  approveSocialPost: (id: Id, body: Body) => post(`/social/posts/${seg(id)}/approve`, body),
  scheduleSocialPost: (id: Id, body: Body) => post(`/social/posts/${seg(id)}/schedule`, body),
  markSocialPostPosted: (id: Id, body: Body) => post(`/social/posts/${seg(id)}/mark-posted`, body),

  // Research and development
  rndTrends: () => get("/rnd/trends"),
  createRndTrend: (body: Body) => post("/rnd/trends", body),
  deleteRndTrend: (id: Id, body: Body) => del(`/rnd/trends/${seg(id)}`, body),
  rndTrendPacks: () => get("/rnd/trend-packs"),
  importRndTrendPack: (body: Body) => post("/rnd/trend-packs/import", body),
  rndCompItems: () => get("/rnd/comp-items"),
  createRndCompItem: (body: Body) => post("/rnd/comp-items", body),
  updateRndCompItem: (id: Id, body: Body) => put(`/rnd/comp-items/${seg(id)}`, body),
  deleteRndCompItem: (id: Id, body: Body) => del(`/rnd/comp-items/${seg(id)}`, body),
  setRndCompPrice: (id: Id, slot: Id, body: Body) =>
    put(`/rnd/comp-items/${seg(id)}/prices/${seg(slot)}`, body),
  clearRndCompPrice: (id: Id, slot: Id, body: Body) =>
    del(`/rnd/comp-items/${seg(id)}/prices/${seg(slot)}`, body),
  rndReview: (seasonId: Id) => get(`/rnd/review?season_id=${seasonId}`),
  upsertRndDecision: (body: Body) => put("/rnd/decisions", body),
  carryRndDecision: (id: Id, body: Body) => post(`/rnd/decisions/${seg(id)}/carry`, body),
  rndExperiments: () => get("/rnd/experiments"),
  createRndExperiment: (body: Body) => post("/rnd/experiments", body),
  updateRndExperiment: (id: Id, body: Body) => put(`/rnd/experiments/${seg(id)}`, body),
  rndSwatches: () => get("/rnd/swatches"),
  rndMatchRequests: () => get("/rnd/match-requests"),
  createRndMatchRequest: (body: Body) => post("/rnd/match-requests", body),

  // People, session and team
  users: () => get<R.UsersReply>("/users"),
  createUser: (body: Body) => post("/users", body),
  changeUserRole: (id: Id, body: Body) => put(`/users/${seg(id)}`, body),
  disableUser: (id: Id, body: Body) => post(`/users/${seg(id)}/disable`, body),
  enableUser: (id: Id, body: Body) => post(`/users/${seg(id)}/enable`, body),
  resetUserPassword: (id: Id, body: Body) => post(`/users/${seg(id)}/reset-password`, body),
  can: (actor: Id, module: string, verb: string) =>
    get<R.CanReply>(`/users/me/can?actor=${actor}&module=${module}&verb=${verb}`),
  session: () => get<R.SessionReply>("/session/me"),
  sessionLogin: (body: Body) => post("/session/login", body),
  sessionLogout: () => post("/session/logout"),
  sessionEnable: (body: Body) => post("/session/enable", body),
  sessionDisable: (body: Body) => post("/session/disable", body),
  sessionChangePassword: (body: Body) => post("/session/change-password", body),
  teamMembers: (actor?: Id | null) =>
    get<R.MembersReply>(`/team/members${optionalParam("actor", actor)}`),
  createTeamMember: (body: Body) => post("/team/members", body),
  updateTeamMember: (id: Id, body: Body) => put(`/team/members/${seg(id)}`, body),
  teamRoleBands: () => get<R.RoleBandsReply>("/team/role-bands"),
  createTeamRoleBand: (body: Body) => post("/team/role-bands", body),
  teamPayGrants: () => get<R.PayGrantsReply>("/team/pay-grants"),
  setTeamPayVisibility: (userId: Id, body: Body) => put(`/team/pay-grants/${seg(userId)}`, body),

  // Workspace
  backups: () => get<R.BackupsReply>("/settings/backups"),
  createBackup: (body: Body) => post<R.BackupReply>("/settings/backups", body),
  pendingRestore: () => get<R.PendingRestoreReply>("/settings/restore"),
  stageRestore: (body: Body) => post("/settings/restore", body),
  importRestore: (body: Body) => post("/settings/restore/import", body),
  cancelRestore: (body: Body) => post("/settings/restore/cancel", body),
  createSupportBundle: (body: Body) => post<R.BundleReply>("/settings/support-bundle", body),
  updateState: (appVersion: string) =>
    get<R.UpdateState>(`/updates?app_version=${encodeURIComponent(appVersion)}`),
  checkUpdates: (body: Body) => post<R.UpdateState>("/updates/check", body),

  // Generation jobs
  createJob: (kind: string, core: string, payload: unknown) =>
    post<R.Job>("/jobs", { kind, core, payload }),
  jobs: () => get<R.JobsReply>("/jobs"),
  job: (id: Id) => get<R.Job>(`/jobs/${seg(id)}`),
  cancelJob: (id: Id) => post<R.CancelReply>(`/jobs/${seg(id)}/cancel`, {}),
  bridgeStatus: () => get<R.BridgeJob>("/bridge/status"),
};
