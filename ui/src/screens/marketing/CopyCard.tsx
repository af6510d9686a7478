// One channel's copy of the campaign: its text editor, the generation and
// fact lines, its picture, and the approval and posting record.
import * as marketingApi from "../../api/marketing";
import type { CopyView } from "../../api/marketing";
import { useState } from "react";
import type { MarketingTabState } from "./tabState";
import { CopyImageSection } from "./CopyImageSection";
import { useReportEdits } from "../../shell/unsavedEdits";
import {
  cardButtons,
  charPill,
  copyGenerating,
  copyStateHint,
  factLine,
  isPosted,
} from "./marketingModel";
import { rereadWhenStale, useHolds } from "../../shell/request";

export function CopyCard({ copy, tabState }: { copy: CopyView; tabState: MarketingTabState }) {
  const { act, actor, busy, reloadView } = tabState;
  const campaignId = tabState.view.campaign.id;
  const key = copy.channel_key;
  const name = copy.channel_name;
  // The editor follows the saved text until the user types into it.
  const [seen, setSeen] = useState(copy.text);
  const [text, setText] = useState(copy.text);
  const [dirty, setDirty] = useState(false);
  useHolds(tabState, text);
  if (copy.text !== seen) {
    setSeen(copy.text);
    if (!dirty) setText(copy.text);
  }
  // Text typed and not saved is asked about before the campaign is left.
  useReportEdits(dirty && text !== copy.text);

  const posted = isPosted(copy);
  const buttons = cardButtons(copy, { text, dirty }, busy);
  const pill = charPill(copy);
  const facts = factLine(copy);

  const save = () =>
    act(
      () => marketingApi.setMarketingCopy(campaignId, key, { text }, actor),
      `${name} copy saved.`,
      async () => {
        setDirty(false);
        setSeen(text);
        await reloadView();
      },
    );
  // The saved words shown go with the approval; words that came in since
  // refuse it and show in the editor in their place.
  const approve = () =>
    act(
      () =>
        rereadWhenStale(
          () => marketingApi.approveMarketingCopy(campaignId, key, { text }, actor),
          reloadView,
        ),
      `${name} copy approved.`,
      reloadView,
    );
  const markPosted = () =>
    act(
      () =>
        rereadWhenStale(
          () => marketingApi.markMarketingCopyPosted(campaignId, key, actor),
          reloadView,
        ),
      `Marked posted on ${name} — recorded with your name and the time.`,
      reloadView,
    );

  return (
    <div className="card copy-card" data-channel={key}>
      <div className="copy-head">
        <h3>{name}</h3>
        {pill && <span className={pill.over ? "pill over-limit" : "pill"}>{pill.text}</span>}
        <button
          className="btn small ghost"
          disabled
          title="Vodururu Zaze (LMR·L1) is planned — engine not available yet"
        >
          ✦ Generate (planned)
        </button>
      </div>
      {copy.price_missing && (
        <p className="hint">
          ◆ Price not set on the Style record — generated copy will show ◆ for the price until the
          price is set. Confirm it before posting.
        </p>
      )}
      <textarea
        className="copy-text"
        rows={5}
        aria-label={`${name} copy`}
        placeholder="Write your copy here — Vodururu Zaze generation is planned, not available yet."
        value={text}
        readOnly={posted}
        onChange={(event) => {
          setText(event.target.value);
          setDirty(true);
        }}
      />
      <div className="copy-actions">
        <button className="btn small" disabled={!buttons.save} onClick={save}>
          Save copy
        </button>
        <span className="hint">{copyStateHint(copy)}</span>
      </div>
      {copyGenerating(copy) && (
        <p className="hint">
          Generation {copy.gen_state} — Vodururu Zaze job {copy.gen_job_id} is in the queue.
        </p>
      )}
      {copy.gen_state === "failed" && copy.gen_error && (
        <div className="gen-failed">
          <b>Generation failed ({copy.gen_error.code})</b>
          <p className="hint">{copy.gen_error.message} The copy above is unchanged.</p>
        </div>
      )}
      {facts && <p className="hint fact-line">{facts}</p>}

      <CopyImageSection copy={copy} tabState={tabState} />

      <div className="copy-section">
        <div className="copy-actions">
          <button className="btn small olive" disabled={!buttons.approve} onClick={approve}>
            Approve
          </button>
          {dirty && !posted && (
            <span className="hint">Save the copy first — Approve signs off the saved text.</span>
          )}
          <button className="btn small" disabled={!buttons.markPosted} onClick={markPosted}>
            Mark as posted
          </button>
          {posted && <span className="hint">Posted — recorded {copy.posted_at}.</span>}
        </div>
        <p className="hint">
          Mark as posted records that you posted this copy on {name} yourself. Orvanta prepares and
          approves; posting happens on the channel, by you.
        </p>
      </div>
    </div>
  );
}
