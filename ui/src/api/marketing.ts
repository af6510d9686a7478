// Marketing: campaigns with their checklist and one copy per channel, the
// channels, the copies' approval, posting and picture, and the message
// templates with their render.
import type { JobError } from "./replies";
import { delAs, get, optionalParam, post, postAs, putAs, seg, type Actor, type Id } from "./client";

export interface ChecklistItem {
  label: string;
  done: boolean;
}

export interface MarketingChannel {
  id: number;
  key: string;
  name: string;
  seeded: boolean;
  char_limit: number | null;
  sort_order: number;
  // Its copies in every campaign, and how many of them are marked posted:
  // what removing it deletes.
  copy_count: number;
  posted_count: number;
}

export interface ChannelsReply {
  channels: MarketingChannel[];
}

// A campaign as the season's list shows it.
export interface CampaignListItem {
  id: number;
  name: string;
  extra_info: string | null;
  season_id: number;
  season_name: string | null;
  style_id: number;
  style_name: string | null;
  style_code: string | null;
  created_by_user_id: number | null;
  created_at: string;
  updated_at: string;
}

export interface Campaign extends CampaignListItem {
  checklist: ChecklistItem[];
  showroom_date: string | null;
  // Two weeks before the showroom date, when the season has one.
  social_start_date: string | null;
}

export interface CopyImage {
  id: number;
  kind: string;
  path: string;
  original_name: string | null;
}

// The facts the last generation request carried, from the style's records.
export interface CopyFactPack {
  channel: { char_limit: number | null; key: string; name: string };
  extra_info: string | null;
  fabric: { component: string; composition: string | null; gsm: number | null } | null;
  price_display: string;
  price_minor: number | null;
  price_missing: boolean;
  showroom_date: string | null;
  style_code: string;
  style_id: number;
  style_name: string;
}

// One channel's copy of a campaign; a channel without a copy yet reads as an
// empty draft with no id.
export interface CopyView {
  id: number | null;
  campaign_id: number;
  channel_id: number;
  channel_key: string;
  channel_name: string;
  char_limit: number | null;
  char_count: number;
  over_limit: boolean;
  text: string;
  status: string;
  approved_by_user_id: number | null;
  approved_at: string | null;
  posted_at: string | null;
  posted_by_user_id: number | null;
  image_asset_id: number | null;
  image: CopyImage | null;
  facts: CopyFactPack | null;
  price_missing: boolean;
  gen_job_id: number | null;
  gen_state: string | null;
  gen_error: JobError | null;
  created_at: string | null;
  updated_at: string | null;
}

export interface CampaignView {
  campaign: Campaign;
  copies: CopyView[];
  posting_plan: { approved_not_posted: CopyView[]; posted: CopyView[] };
}

export interface CopyReply {
  copy: CopyView;
}

export interface MessageTemplate {
  id: number;
  name: string;
  text: string;
  created_at: string;
  updated_at: string;
}

export interface NewCampaign {
  season_id: number;
  style_id: number;
  name?: string;
  extra_info?: string;
}

// Fields left out keep their values; a null extra_info clears it.
export interface CampaignChange {
  name?: string;
  extra_info?: string | null;
  checklist?: ChecklistItem[];
}

// The attached design: a finished design job's output, or none.
export type ImageChange = { job_id: number } | { clear: true };

const campaign = (id: Id) => `/marketing/campaigns/${seg(id)}`;
const copy = (id: Id, channelKey: string) => `${campaign(id)}/copies/${seg(channelKey)}`;
const template = (id: Id) => `/message-templates/${seg(id)}`;

export const marketingChannels = () => get<ChannelsReply>("/marketing/channels");
export const createMarketingChannel = (body: { name: string }, actor: Actor) =>
  postAs<ChannelsReply>(actor, "/marketing/channels", body);
export const deleteMarketingChannel = (id: Id, actor: Actor) =>
  delAs<ChannelsReply>(actor, `/marketing/channels/${seg(id)}`);

export const marketingCampaigns = (seasonId: Id) =>
  get<{ campaigns: CampaignListItem[] }>(
    `/marketing/campaigns${optionalParam("season_id", seasonId)}`,
  );
export const marketingCampaign = (id: Id) => get<CampaignView>(campaign(id));
export const createMarketingCampaign = (body: NewCampaign, actor: Actor) =>
  postAs<CampaignView>(actor, "/marketing/campaigns", body);
export const updateMarketingCampaign = (id: Id, body: CampaignChange, actor: Actor) =>
  putAs<CampaignView>(actor, campaign(id), body);

export const setMarketingCopy = (
  id: Id,
  channelKey: string,
  body: { text: string },
  actor: Actor,
) => putAs<CopyReply>(actor, copy(id, channelKey), body);
// An approval names the words it was shown: new words since refuse it (409).
export const approveMarketingCopy = (
  id: Id,
  channelKey: string,
  body: { text: string },
  actor: Actor,
) => postAs<CopyReply>(actor, `${copy(id, channelKey)}/approve`, body);
export const markMarketingCopyPosted = (id: Id, channelKey: string, actor: Actor) =>
  postAs<CopyReply>(actor, `${copy(id, channelKey)}/mark-posted`);
export const attachMarketingCopyImage = (
  id: Id,
  channelKey: string,
  body: ImageChange,
  actor: Actor,
) => postAs<CopyReply>(actor, `${copy(id, channelKey)}/attach-image`, body);

export const messageTemplates = () => get<{ templates: MessageTemplate[] }>("/message-templates");
export const createMessageTemplate = (body: { name: string; text: string }, actor: Actor) =>
  postAs<{ template: MessageTemplate }>(actor, "/message-templates", body);
export const updateMessageTemplate = (id: Id, body: { name: string; text: string }, actor: Actor) =>
  putAs<{ template: MessageTemplate }>(actor, template(id), body);
export const deleteMessageTemplate = (id: Id, actor: Actor) =>
  delAs<{ deleted: number }>(actor, template(id));
export const renderMessageTemplate = (id: Id, body: { style_id?: number; brand_name?: string }) =>
  post<{ rendered: string }>(`${template(id)}/render`, body);
