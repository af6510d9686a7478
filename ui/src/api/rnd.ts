// The R&D Lab's market side: trends (spotted or imported from a trend pack
// file), the packs imported, and the comparison items with the four anonymous
// competitor prices typed in against them.
import { delAs, get, postAs, putAs, seg, type Actor, type Id } from "./client";

export interface Trend {
  id: number;
  pack_id: number | null;
  source: string;
  title: string;
  signal: string | null;
  note: string | null;
  created_by_user_id: number | null;
  created_at: string;
  pack_label: string | null;
}

export interface TrendPack {
  id: number;
  label: string;
  period_label: string | null;
  source_file: string | null;
  content_hash: string;
  trend_count: number;
  imported_by_user_id: number | null;
  created_at: string;
}

export interface TrendPacksReply {
  packs: TrendPack[];
  current_pack_label: string | null;
}

export interface ImportedPackReply {
  already_imported: boolean;
  pack: TrendPack;
}

// The file's JSON as read, checked by the core ("pack", "period", "trends").
export interface TrendPackImport {
  pack: unknown;
  source_file: string;
}

export interface CompPrice {
  id: number;
  item_id: number;
  slot: number;
  price_minor: number;
  observed_on: string;
  updated_at: string;
}

export interface StyleRef {
  id: number;
  code: string;
  name: string;
}

export interface CompItem {
  id: number;
  name: string;
  style_id: number | null;
  style: StyleRef | null;
  ours_minor: number | null;
  ours_source: string;
  ours_override_minor: number | null;
  prices: CompPrice[];
  min_competitor_minor: number | null;
  verdict: string;
  verdict_label: string;
  gap_minor: number | null;
  stalest_observation: string | null;
  created_at: string;
  updated_at: string;
}

export interface CompItemReply {
  item: CompItem;
}

export interface NewCompItem {
  name: string;
  style_id?: number;
  ours_override_minor?: number;
}

// Members left out keep their values; null unlinks the style or clears the
// typed price.
export interface CompItemChange {
  name?: string;
  style_id?: number | null;
  ours_override_minor?: number | null;
}

export interface CompPriceEntry {
  price_minor: number;
  observed_on?: string;
}

const item = (id: Id) => `/rnd/comp-items/${seg(id)}`;
const slotPrice = (id: Id, slot: number) => `${item(id)}/prices/${seg(slot)}`;

export const rndTrends = () => get<{ trends: Trend[] }>("/rnd/trends");
export const createRndTrend = (body: { title: string; note?: string }, actor: Actor) =>
  postAs<{ trend: Omit<Trend, "pack_label"> }>(actor, "/rnd/trends", body);
export const deleteRndTrend = (id: Id, actor: Actor) =>
  delAs<{ deleted: number }>(actor, `/rnd/trends/${seg(id)}`);

export const rndTrendPacks = () => get<TrendPacksReply>("/rnd/trend-packs");
export const importRndTrendPack = (body: TrendPackImport, actor: Actor) =>
  postAs<ImportedPackReply>(actor, "/rnd/trend-packs/import", body);

export const rndCompItems = () => get<{ items: CompItem[] }>("/rnd/comp-items");
export const createRndCompItem = (body: NewCompItem, actor: Actor) =>
  postAs<CompItemReply>(actor, "/rnd/comp-items", body);
export const updateRndCompItem = (id: Id, body: CompItemChange, actor: Actor) =>
  putAs<CompItemReply>(actor, item(id), body);
export const deleteRndCompItem = (id: Id, actor: Actor) =>
  delAs<{ deleted: number }>(actor, item(id));
export const setRndCompPrice = (id: Id, slot: number, body: CompPriceEntry, actor: Actor) =>
  putAs<CompItemReply>(actor, slotPrice(id, slot), body);
export const clearRndCompPrice = (id: Id, slot: number, actor: Actor) =>
  delAs<CompItemReply>(actor, slotPrice(id, slot));
