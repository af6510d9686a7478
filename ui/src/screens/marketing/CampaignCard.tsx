// The open campaign: its name and additional info, the launch facts it is
// planned against, and its checklist.
import * as marketingApi from "../../api/marketing";
import type { ChecklistItem } from "../../api/marketing";
import { useState } from "react";
import type { MarketingTabState } from "./tabState";
import { useHolds } from "../../shell/request";

// The hint under the name: the style, the season and the launch dates.
export function launchLine(campaign: marketingApi.Campaign): string {
  const showroom = campaign.showroom_date
    ? ` · Showroom date: ${campaign.showroom_date}`
    : " · No showroom date set on the season";
  const social = campaign.social_start_date
    ? ` · Social plan starts 14 days pre-launch — start by ${campaign.social_start_date}`
    : "";
  return `${campaign.style_name} (${campaign.style_code}) · ${campaign.season_name}${showroom}${social}`;
}

// Keyed by the stored values, so the editors take them again each time they change.
// The new item's text is held by the screen: a view arriving while it is
// typed (after a tick is stored) must not wipe it.
export function CampaignCard({
  tabState,
  afterSave,
  newItem,
  setNewItem,
}: {
  tabState: MarketingTabState;
  afterSave: () => Promise<void>;
  newItem: string;
  setNewItem: (text: string) => void;
}) {
  const { act, actor, busy, reloadView } = tabState;
  const campaign = tabState.view.campaign;
  const [name, setName] = useState(campaign.name ?? "");
  const [extra, setExtra] = useState(campaign.extra_info ?? "");
  useHolds(tabState, [name, extra]);
  const [checklist, setChecklist] = useState<ChecklistItem[]>(() =>
    campaign.checklist.map((item) => ({ label: item.label, done: item.done === true })),
  );

  const save = () =>
    act(
      () =>
        marketingApi.updateMarketingCampaign(
          campaign.id,
          { name, extra_info: extra.trim() === "" ? null : extra },
          actor,
        ),
      "Campaign saved.",
      afterSave,
    );

  // The editor changes at once; the whole list is sent, then the view read.
  // No status text follows.
  const sendChecklist = (next: ChecklistItem[]) => {
    setChecklist(next);
    return act(
      () => marketingApi.updateMarketingCampaign(campaign.id, { checklist: next }, actor),
      "",
      reloadView,
    );
  };

  return (
    <div className="card campaign-card">
      <div className="campaign-fields">
        <input
          className="campaign-name"
          aria-label="Campaign name"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <input
          aria-label="Additional info"
          placeholder="Additional info for generation"
          value={extra}
          onChange={(event) => setExtra(event.target.value)}
        />
        <button className="btn" disabled={busy} onClick={save}>
          Save
        </button>
      </div>
      <p className="hint">{launchLine(campaign)}</p>
      <ul className="checklist">
        {checklist.map((item, index) => (
          <li key={index}>
            <label className="check">
              <input
                type="checkbox"
                checked={item.done}
                onChange={(event) =>
                  void sendChecklist(
                    checklist.map((one, at) =>
                      at === index ? { ...one, done: event.target.checked } : one,
                    ),
                  )
                }
              />{" "}
              {item.label}
            </label>
            <button
              className="btn small ghost"
              onClick={() => void sendChecklist(checklist.filter((_, at) => at !== index))}
            >
              Remove
            </button>
          </li>
        ))}
      </ul>
      <div className="campaign-fields">
        <input
          aria-label="New checklist item"
          placeholder="Add your own checklist item"
          value={newItem}
          onChange={(event) => setNewItem(event.target.value)}
        />
        <button
          className="btn small"
          disabled={newItem.trim() === ""}
          onClick={() => {
            const label = newItem.trim();
            setNewItem("");
            void sendChecklist([...checklist, { label, done: false }]);
          }}
        >
          + Add item
        </button>
      </div>
    </div>
  );
}
