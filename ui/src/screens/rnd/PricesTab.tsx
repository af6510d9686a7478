// The Prices tab: the new comparison item (linked to a style of the picked
// season, or priced by hand), the season whose styles are offered, and one
// card per item in the core's order.
import * as rndApi from "../../api/rnd";
import { useState } from "react";
import type { RndTabState } from "./tabState";
import { CompItemCard } from "./CompItemCard";
import { StyleList } from "./StyleList";
import { TextBox } from "./TextBox";
import { NO_STYLE, seasonIdOf, styleChoice, takaAtLeastZero } from "./rndModel";
import { useHolds } from "../../shell/request";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  tabState: RndTabState;
  items: rndApi.CompItem[];
  reload: () => Promise<void>;
}

export function PricesTab({ tabState, items, reload }: Props) {
  const { actor, busy, act, setError, styles, seasons, seasonId, pickSeason } = tabState;
  const [name, setName] = useState("");
  const [styleId, setStyleId] = useState(NO_STYLE);
  const [price, setPrice] = useState("");
  useHolds(tabState, [name, styleId, price]);
  // A style of the season picked before is no longer offered.
  const chosenStyle = styles.some((style) => String(style.id) === styleId) ? styleId : NO_STYLE;

  const addItem = async () => {
    if (name.trim() === "") {
      setError("Give the comparison item a name first.");
      return;
    }
    const minor = takaAtLeastZero(price);
    if (price.trim() !== "" && minor === null) {
      setError("Your price must be a number of taka, 0 or more.");
      return;
    }
    const body: rndApi.NewCompItem = {
      name: name.trim(),
      ...(chosenStyle !== NO_STYLE ? { style_id: Number(chosenStyle) } : {}),
      ...(minor !== null ? { ours_override_minor: minor } : {}),
    };
    await act(
      () => rndApi.createRndCompItem(body, actor),
      "Comparison item added.",
      async () => {
        setName("");
        setStyleId(NO_STYLE);
        setPrice("");
        await reload();
      },
    );
  };

  return (
    <div className="rnd-prices">
      <div className="card">
        <h3>Competitor price comparison (৳)</h3>
        <p className="hint">
          Your price defaults to the linked Style record — the price your costing produced — or type
          your own figure and the card labels it as yours. Every competitor price is dated: a
          verdict is only as good as its freshest sighting. Rule of thumb: land within ৳ 100 of the
          cheapest credible competitor, or be visibly better.
        </p>
        <div className="row rnd-form-row">
          <TextBox
            label="Item name"
            placeholder="Item — e.g. Men's Panjabi, festive"
            value={name}
            onChange={setName}
          />
          <StyleList
            label="Link a style"
            value={chosenStyle}
            onChange={setStyleId}
            choices={styles.map(styleChoice)}
          />
          <TextBox
            label="Your price in taka"
            placeholder="Your price (৳) — optional"
            kind="amount"
            value={price}
            onChange={setPrice}
          />
          <button className="btn small olive" disabled={busy} onClick={() => void addItem()}>
            + Add item
          </button>
        </div>
        {seasons.length > 1 && (
          <div className="row hint rnd-season-row">
            Style list shows
            <ChoiceSelect
              aria-label="Season for the style list"
              value={seasonId === null ? "" : String(seasonId)}
              onChange={(id) => pickSeason(seasonIdOf(id))}
              choices={seasons.map((season) => [String(season.id), season.name])}
            />
            — linking is by style, whichever season it sits in.
          </div>
        )}
      </div>

      {items.length === 0 ? (
        <div className="card hint">
          No comparison items yet. Add one above — link it to a style and its price comes from the
          Style record.
        </div>
      ) : (
        items.map((item) => (
          <CompItemCard key={item.id} tabState={tabState} item={item} reload={reload} />
        ))
      )}
    </div>
  );
}
