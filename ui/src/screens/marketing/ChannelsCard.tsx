// The label's own channels: five seeded ones that stay, and any added.
import * as marketingApi from "../../api/marketing";
import type { MarketingChannel } from "../../api/marketing";
import { useState } from "react";
import { useAsk } from "../../shell/ConfirmDialog";
import { afterYes, removeChannelQuestion } from "../../shell/confirmations";
import { orElse, useHolds } from "../../shell/request";
import type { MarketingTabState } from "./tabState";

interface Props {
  tabState: MarketingTabState;
  channels: MarketingChannel[];
  // Reads the channel list again.
  reloadChannels: () => Promise<void>;
}

export function ChannelsCard({ tabState, channels, reloadChannels }: Props) {
  const { act, actor, busy, reloadView } = tabState;
  const [name, setName] = useState("");
  useHolds(tabState, name);
  const [dialog, ask] = useAsk();
  const afterChange = async () => {
    await reloadChannels();
    await reloadView();
  };

  const add = () =>
    act(
      () => marketingApi.createMarketingChannel({ name: name.trim() }, actor),
      "Channel added.",
      async () => {
        setName("");
        await afterChange();
      },
    );
  // Its copies in every campaign go with it, posted ones too: asked first,
  // with the counts read afresh (a copy may have been posted since the list).
  const remove = async (channel: MarketingChannel) => {
    const fresh = await orElse(() => marketingApi.marketingChannels(), null);
    const counted = fresh?.channels.find((one) => one.id === channel.id) ?? channel;
    const question = removeChannelQuestion(channel.name, counted.copy_count, counted.posted_count);
    return afterYes(ask, question, () =>
      act(
        () => marketingApi.deleteMarketingChannel(channel.id, actor),
        `${channel.name} removed — its copies went with it.`,
        afterChange,
      ),
    );
  };

  return (
    <div className="card channels-card">
      {dialog}
      <b>Your channels</b>
      <div className="campaign-fields">
        <input
          aria-label="New channel"
          placeholder="Add a channel — e.g. TikTok, WhatsApp Broadcast"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <button className="btn small" disabled={busy || name.trim() === ""} onClick={add}>
          + Add channel
        </button>
      </div>
      <div className="channel-pills">
        {channels.map((channel) => (
          <span key={channel.id} className="pill channel-pill" data-channel={channel.key}>
            {channel.name}{" "}
            {channel.seeded ? (
              <span className="hint">seeded</span>
            ) : (
              <button
                className="btn small ghost"
                disabled={busy}
                onClick={() => void remove(channel)}
              >
                Remove
              </button>
            )}
          </span>
        ))}
      </div>
      <p className="hint">
        Channels are yours to add — the app ships with five, not a cage of five. The five seeded
        channels cannot be removed.
      </p>
    </div>
  );
}
