// Marketing: a style's launch in a season as a campaign — its checklist, a
// copy per channel with its picture, approval and posting — and the message
// templates. The screen holds the season, the campaign and its view, the
// Studio's jobs and the cards' one busy flag with the error and status cards.
import * as aiApi from "../../api/ai";
import * as marketingApi from "../../api/marketing";
import { useState } from "react";
import { useAsk } from "../../shell/ConfirmDialog";
import { mayLeaveUnsaved } from "../../shell/confirmations";
import { useLeaveGuard } from "../../shell/leaveGuard";
import { useRereadAfterAnswers } from "../../shell/polling";
import { useActingUser, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { SeasonField } from "../../shell/fields";
import { useScreenSeason, useStyles } from "../../shell/lists";
import { orElse, useAction, useHolds, useRead } from "../../shell/request";
import {
  ModuleOffNotice,
  ScreenMessages,
  useModuleState,
  useReportedError,
} from "../../shell/screenAction";
import { listOf } from "../../shell/seasons";
import { CampaignCard } from "./CampaignCard";
import { ChannelsCard } from "./ChannelsCard";
import { CopyCard } from "./CopyCard";
import type { MarketingTabState } from "./tabState";
import { chosenOrFirst, generationUnderWay } from "./marketingModel";
import { PostingPlan } from "./PostingPlan";
import { TemplatesCard } from "./TemplatesCard";
import { UnsavedScope, useUnsavedEdits } from "../../shell/unsavedEdits";

interface Props {
  activeSeason: number | string | null;
  go: (id: string) => void;
}

// What a workspace without users cannot do here.
const NO_USERS_NOTE = "Approving copy always needs a named CEO or Project Manager.";

export function MarketingScreen({ activeSeason, go }: Props) {
  const [actor, setActor] = useActingUser();
  const [users] = useUsers();
  const { seasons, seasonId, setSeasonId } = useScreenSeason(activeSeason);
  const styles = useStyles(seasonId).list;
  const moduleState = useModuleState("marketing");
  const screen = useAction();
  const { act, busy, setError } = screen;

  const [campaignId, setCampaignId] = useState<number | null>(null);
  // The new checklist item typed belongs to the open campaign: it goes with it.
  const [newChecklistItem, setNewChecklistItem] = useState("");
  // Leaving the campaign (another one, another season, a new one, another
  // screen, a reload) drops the name, the additional info, the new checklist
  // item and the copy typed and not saved: asked first.
  const [dialog, ask] = useAsk();
  const edits = useUnsavedEdits();
  const mayLeave = () => mayLeaveUnsaved(ask, edits.sections());
  useLeaveGuard(mayLeave);
  const showCampaign = (id: number | null) => {
    setCampaignId(id);
    setNewChecklistItem("");
  };
  const openCampaign = async (id: number | null) => {
    if (id !== campaignId && (await mayLeave())) showCampaign(id);
  };
  const chooseSeason = async (id: number | string | null) => {
    if (!(await mayLeave())) return;
    setSeasonId(id);
    showCampaign(null);
  };
  const campaignsRead = useRead(
    async () =>
      seasonId === null ? [] : listOf(await marketingApi.marketingCampaigns(seasonId), "campaigns"),
    [seasonId],
  );
  const campaigns = campaignsRead.data ?? [];
  const viewRead = useRead(
    async () => (campaignId === null ? null : marketingApi.marketingCampaign(campaignId)),
    [campaignId],
  );
  useReportedError(campaignsRead.error, setError);
  useReportedError(viewRead.error, setError);
  // A view of another campaign, still shown while the chosen one is read, is not shown.
  const view = viewRead.data && viewRead.data.campaign.id === campaignId ? viewRead.data : null;

  const jobsRead = useRead(() => orElse(() => aiApi.jobs(), null), []);
  const jobs = listOf(jobsRead.data ?? null, "jobs");
  const channelsRead = useRead(() => orElse(() => marketingApi.marketingChannels(), null), []);
  const channels = listOf(channelsRead.data ?? null, "channels");

  // Each answer of the view or the jobs starts the wait anew; the next answer
  // or leaving the screen cancels it.
  const underWay = generationUnderWay(view, jobs);
  const { reload: reloadView } = viewRead;
  const { reload: reloadJobs } = jobsRead;
  useRereadAfterAnswers(underWay, [viewRead.data, jobsRead.data], () => {
    void reloadView();
    void reloadJobs();
  });

  const [styleChoice, setStyleChoice] = useState("");
  const newStyle = chosenOrFirst(styleChoice, styles);
  const [newName, setNewName] = useState("");
  const [newExtra, setNewExtra] = useState("");
  // The new checklist item stays until it is stored: a Try again sends it as typed.
  useHolds(screen, [seasonId, campaignId, styleChoice, newName, newExtra, newChecklistItem]);
  const createCampaign = async () => {
    if (newStyle === null || seasonId === null) {
      setError("Pick a style for the campaign first.");
      return;
    }
    // The new campaign opens in place of this one.
    if (!(await mayLeave())) return;
    const name = newName.trim();
    const extra = newExtra.trim();
    return act(
      () =>
        marketingApi.createMarketingCampaign(
          {
            season_id: Number(seasonId),
            style_id: newStyle,
            ...(name === "" ? {} : { name }),
            ...(extra === "" ? {} : { extra_info: extra }),
          },
          actor,
        ),
      "Campaign created.",
      async (reply) => {
        setNewName("");
        setNewExtra("");
        await campaignsRead.reload();
        showCampaign(reply.campaign.id);
      },
    );
  };

  const tabState: MarketingTabState | null = view && {
    view,
    jobs,
    reloadJobs,
    reloadView,
    actor,
    busy,
    setError,
    act,
    changed: screen.changed,
    go,
  };
  const campaign = view?.campaign;

  return (
    <div className="screen marketing-screen">
      {dialog}
      <div className="page-head">
        <h2>Marketing</h2>
        <p>
          Campaigns for every season drop — copy per channel, drafted and approved here. Publication
          is a hard gate: nothing is marked posted without approval.
        </p>
      </div>

      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor} note={NO_USERS_NOTE}>
        <SeasonField
          id="marketing-season"
          seasons={seasons}
          seasonId={seasonId}
          onChoose={(id) => void chooseSeason(id)}
        />
      </WorkspaceActingPanel>

      <ModuleOffNotice state={moduleState} name="Marketing" />
      <ScreenMessages screen={screen} />

      <div className="card campaigns-card">
        <div className="field">
          <label htmlFor="marketing-campaign">Campaigns</label>
          <select
            id="marketing-campaign"
            value={campaignId === null ? "" : String(campaignId)}
            onChange={(event) =>
              void openCampaign(event.target.value === "" ? null : Number(event.target.value))
            }
          >
            <option value="">Choose a campaign…</option>
            {campaigns.map((listed) => (
              <option key={listed.id} value={String(listed.id)}>
                {listed.name} — {listed.style_name}
              </option>
            ))}
          </select>
        </div>
        <div className="campaign-fields">
          <select
            aria-label="Style for the new campaign"
            value={newStyle === null ? "" : String(newStyle)}
            onChange={(event) => setStyleChoice(event.target.value)}
          >
            {styles.map((style) => (
              <option key={style.id} value={String(style.id)}>
                {style.name} ({style.code})
              </option>
            ))}
          </select>
          <input
            aria-label="New campaign name"
            placeholder="Campaign name (defaults to the style's name)"
            value={newName}
            onChange={(event) => setNewName(event.target.value)}
          />
          <input
            aria-label="New campaign additional info"
            placeholder="Additional info — e.g. 10% launch offer, order by Friday…"
            value={newExtra}
            onChange={(event) => setNewExtra(event.target.value)}
          />
          <button className="btn olive" disabled={busy} onClick={() => void createCampaign()}>
            New campaign
          </button>
        </div>
        <p className="hint">
          The additional info is written into the fact pack of every Generate run for this campaign
          — the facts the Vodururu Zaze is allowed to use.
        </p>
      </div>

      {tabState && campaign && (
        <>
          <CampaignCard
            key={campaign.id}
            tabState={tabState}
            edits={edits}
            newItem={newChecklistItem}
            setNewItem={setNewChecklistItem}
            afterSave={async () => {
              await reloadView();
              await campaignsRead.reload();
            }}
          />
          <div className="card">
            <b>Vodururu Zaze (LMR·L1)</b>
            <p className="hint">
              The Vodururu Zaze (LMR·L1) is planned — its engine is not available yet, so Generate
              is disabled. Write and edit every copy by hand right now. Facts (fabric, GSM, price)
              are injected from the style&apos;s real data: the AI writes words, never facts. ◆ =
              placeholder price/detail, confirm before posting.
            </p>
          </div>
          <ChannelsCard
            tabState={tabState}
            channels={channels}
            reloadChannels={channelsRead.reload}
          />
          <div className="copy-grid">
            {tabState.view.copies.map((copy) => (
              <UnsavedScope
                key={`${campaign.id}:${copy.channel_key}`}
                name={`the ${copy.channel_name} copy`}
                edits={edits}
              >
                <CopyCard copy={copy} tabState={tabState} />
              </UnsavedScope>
            ))}
          </div>
          <PostingPlan plan={tabState.view.posting_plan} />
        </>
      )}

      <TemplatesCard screen={screen} styles={styles} actor={actor} />
    </div>
  );
}
