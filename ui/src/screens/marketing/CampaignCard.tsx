// The open campaign: its name and additional info, the launch facts it is
// planned against, and its checklist.
import * as marketingApi from "../../api/marketing";
import type { ChecklistItem } from "../../api/marketing";
import { useState, type Dispatch, type SetStateAction } from "react";
import type { MarketingTabState } from "./tabState";
import { useHolds } from "../../shell/request";
import { UnsavedScope, useReportEdits, type UnsavedEdits } from "../../shell/unsavedEdits";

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

// A text editor over a stored value: it shows the stored value until typed
// into, then what was typed until the store holds it. What its own save sent
// counts as stored until the read after it comes back (the store may keep it
// in another form: a blank note is kept as none).
function useTypedOver(stored: string) {
  const [typed, setTyped] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);
  const [seen, setSeen] = useState(stored);
  // Adjusting state while rendering: React renders again before showing it.
  if (seen !== stored) {
    setSeen(stored);
    setSent(null);
    if (typed === stored || typed === seen || typed === sent) setTyped(null);
  }
  const value = typed ?? stored;
  const edited = typed !== null && typed !== stored && typed !== sent;
  return { value, type: setTyped, edited, sent: setSent };
}

// Tells the screen's register whether the editor here holds unsaved edits.
function ReportsEdits({ edited }: { edited: boolean }) {
  useReportEdits(edited);
  return null;
}

// One card per campaign: a read after any change shows what is stored where
// nothing is typed, so a tick keeps the name and the additional info typed.
// The checklist shows what is stored: a tick, a removal or a new item shows
// once the core has taken it; a busy workspace leaves it under Try again.
// The new item's text is held by the screen and stays until it is stored;
// it is this campaign's, and leaving the campaign asks about it as about the
// name and the additional info.
export function CampaignCard({
  tabState,
  edits,
  afterSave,
  newItem,
  setNewItem,
}: {
  tabState: MarketingTabState;
  // Where the name, the additional info and the new item report edits not saved yet.
  edits: UnsavedEdits;
  afterSave: () => Promise<void>;
  newItem: string;
  setNewItem: Dispatch<SetStateAction<string>>;
}) {
  const { act, actor, busy, reloadView } = tabState;
  const campaign = tabState.view.campaign;
  const name = useTypedOver(campaign.name ?? "");
  const extra = useTypedOver(campaign.extra_info ?? "");
  const checklist: ChecklistItem[] = campaign.checklist.map((item) => ({
    label: item.label,
    done: item.done === true,
  }));
  // A list sent whole is stale once the stored one moved under it.
  useHolds(tabState, [name.value, extra.value, checklist]);

  const save = () => {
    const sentName = name.value;
    const sentExtra = extra.value;
    return act(
      () =>
        marketingApi.updateMarketingCampaign(
          campaign.id,
          { name: sentName, extra_info: sentExtra.trim() === "" ? null : sentExtra },
          actor,
        ),
      "Campaign saved.",
      async () => {
        name.sent(sentName);
        extra.sent(sentExtra);
        await afterSave();
      },
    );
  };

  // The whole list is sent, then the view read; `stored` runs once the core
  // has taken it. No status text follows.
  const sendChecklist = (next: ChecklistItem[], stored?: () => void) =>
    act(
      () => marketingApi.updateMarketingCampaign(campaign.id, { checklist: next }, actor),
      "",
      async () => {
        stored?.();
        await reloadView();
      },
    );

  const addItem = () => {
    const label = newItem.trim();
    // The input empties once the item is stored, unless typed into since.
    return sendChecklist([...checklist, { label, done: false }], () =>
      setNewItem((now) => (now.trim() === label ? "" : now)),
    );
  };

  return (
    <div className="card campaign-card">
      <UnsavedScope name="the campaign name" edits={edits}>
        <ReportsEdits edited={name.edited} />
      </UnsavedScope>
      <UnsavedScope name="the additional info" edits={edits}>
        <ReportsEdits edited={extra.edited} />
      </UnsavedScope>
      <UnsavedScope name="the new checklist item" edits={edits}>
        <ReportsEdits edited={newItem.trim() !== ""} />
      </UnsavedScope>
      <div className="campaign-fields">
        <input
          className="campaign-name"
          aria-label="Campaign name"
          value={name.value}
          onChange={(event) => name.type(event.target.value)}
        />
        <input
          aria-label="Additional info"
          placeholder="Additional info for generation"
          value={extra.value}
          onChange={(event) => extra.type(event.target.value)}
        />
        <button className="btn" disabled={busy} onClick={() => void save()}>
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
                disabled={busy}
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
              disabled={busy}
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
          disabled={busy || newItem.trim() === ""}
          onClick={() => void addItem()}
        >
          + Add item
        </button>
      </div>
    </div>
  );
}
