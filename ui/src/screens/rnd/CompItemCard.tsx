// One comparison item: the core's verdict, our price and where it comes
// from, the style it is linked to, a typed price of our own, and the four
// competitor boxes with the age of the oldest sighting.
import * as rndApi from "../../api/rnd";
import { useState } from "react";
import { formatMoney } from "../../api/money";
import type { RndTabState } from "./tabState";
import { CompetitorSlot } from "./CompetitorSlot";
import { StyleList } from "./StyleList";
import { TextBox } from "./TextBox";
import { NO_STYLE, SLOTS, linkChoices, ourPriceHint, takaAtLeastZero } from "./rndModel";
import { useHolds } from "../../shell/request";

interface Props {
  tabState: RndTabState;
  item: rndApi.CompItem;
  reload: () => Promise<void>;
}

export function CompItemCard({ tabState, item, reload }: Props) {
  const { actor, busy, act, setError, styles } = tabState;
  // The style picked in the list; null while untouched (the list shows the item's own).
  const [link, setLink] = useState<string | null>(null);
  const [override, setOverride] = useState("");
  useHolds(tabState, [link, override]);
  const savedLink = item.style_id === null ? NO_STYLE : String(item.style_id);
  const shownLink = link ?? savedLink;

  const change = (body: rndApi.CompItemChange, success: string, after?: () => void) =>
    act(
      () => rndApi.updateRndCompItem(item.id, body, actor),
      success,
      async () => {
        after?.();
        await reload();
      },
    );

  const saveLink = () =>
    change(
      { style_id: shownLink === NO_STYLE ? null : Number(shownLink) },
      "Style link saved.",
      () => setLink(null),
    );

  const setTypedPrice = async () => {
    const minor = takaAtLeastZero(override);
    if (minor === null) {
      setError(
        "Type your price in taka to set it — or use Clear to go back to the Style record's price.",
      );
      return;
    }
    await change(
      { ours_override_minor: minor },
      "Your typed price is set — the card labels it as yours.",
      () => setOverride(""),
    );
  };

  const remove = () =>
    act(() => rndApi.deleteRndCompItem(item.id, actor), "Comparison item removed.", reload);

  return (
    <div className="card rnd-item">
      <div className="row rnd-item-head">
        <h3>{item.name}</h3>
        <span className="tag">{item.verdict_label}</span>
        <button
          className="btn small ghost danger-text"
          disabled={busy}
          onClick={() => void remove()}
        >
          Remove item
        </button>
      </div>

      <p>
        <b>Your price:</b>{" "}
        {item.ours_minor === null ? "not set" : formatMoney(item.ours_minor, "BDT")}{" "}
        <span className="hint">{ourPriceHint(item.ours_source)}</span>
      </p>

      <div className="row rnd-item-edit">
        <StyleList
          label="Linked style"
          value={shownLink}
          onChange={setLink}
          choices={linkChoices(styles, item)}
        />
        <button className="btn small ghost" disabled={busy} onClick={() => void saveLink()}>
          Save link
        </button>
        <TextBox
          label="Your typed price in taka"
          placeholder="Type your price (৳)"
          kind="amount"
          value={override}
          onChange={setOverride}
        />
        <button className="btn small ghost" disabled={busy} onClick={() => void setTypedPrice()}>
          Set typed price
        </button>
        {item.ours_override_minor !== null && (
          <button
            className="btn small ghost"
            disabled={busy}
            onClick={() =>
              void change(
                { ours_override_minor: null },
                "Typed price cleared — the Style record's price applies again.",
              )
            }
          >
            Clear typed price
          </button>
        )}
      </div>

      <div className="grid rnd-slots">
        {SLOTS.map((slot) => (
          <CompetitorSlot
            key={slot}
            tabState={tabState}
            itemId={item.id}
            slot={slot}
            price={item.prices.find((price) => price.slot === slot)}
            reload={reload}
          />
        ))}
      </div>

      <p className="hint">
        {item.stalest_observation
          ? `Oldest sighting among these prices: ${item.stalest_observation} — if that's stale, re-check before you act on the verdict.`
          : "No competitor prices yet — the verdict starts when the first sighting lands."}
      </p>
    </div>
  );
}
