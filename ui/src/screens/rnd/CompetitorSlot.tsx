// One competitor's box on a comparison item: the price last seen, dated, and
// the inputs to type a new sighting. An untouched box shows the saved price;
// once typed in, it keeps what was typed, saved or not.
import * as rndApi from "../../api/rnd";
import { useState } from "react";
import { amountText, formatMoney } from "../../api/money";
import type { RndTabState } from "./tabState";
import { slotLetter, takaAtLeastZero } from "./rndModel";
import { TextBox } from "./TextBox";
import { useHolds } from "../../shell/request";

interface Props {
  tabState: RndTabState;
  itemId: number;
  slot: number;
  price: rndApi.CompPrice | undefined;
  reload: () => Promise<void>;
}

interface Typed {
  amount: string;
  date: string;
}

export function CompetitorSlot({ tabState, itemId, slot, price, reload }: Props) {
  const { actor, busy, act, setError } = tabState;
  const [typed, setTyped] = useState<Typed | null>(null);
  useHolds(tabState, typed);
  const shown: Typed = typed ?? {
    amount: amountText(price?.price_minor),
    date: price?.observed_on ?? "",
  };
  const letter = slotLetter(slot);
  const change = (part: Partial<Typed>) => setTyped({ ...shown, ...part });

  const save = async () => {
    const minor = takaAtLeastZero(shown.amount);
    if (minor === null) {
      setError("Type the price you saw, in taka.");
      return;
    }
    const body = { price_minor: minor, ...(shown.date ? { observed_on: shown.date } : {}) };
    await act(
      () => rndApi.setRndCompPrice(itemId, slot, body, actor),
      `Competitor ${letter} price saved.`,
      reload,
    );
  };

  const clear = () =>
    act(
      () => rndApi.clearRndCompPrice(itemId, slot, actor),
      `Competitor ${letter} price cleared.`,
      reload,
    );

  return (
    <div className="rnd-slot">
      <div className="field-label">Competitor {letter}</div>
      {price ? (
        <div>
          <b>{formatMoney(price.price_minor, "BDT")}</b>{" "}
          <span className="hint rnd-seen">seen {price.observed_on}</span>
        </div>
      ) : (
        <div className="hint">No price entered.</div>
      )}
      <TextBox
        label={`Competitor ${letter} price in taka`}
        placeholder="Price (৳)"
        kind="amount"
        value={shown.amount}
        onChange={(text) => change({ amount: text })}
      />
      <TextBox
        label={`Competitor ${letter} date seen`}
        kind="date"
        value={shown.date}
        onChange={(text) => change({ date: text })}
      />
      <div className="row">
        <button className="btn small" disabled={busy} onClick={() => void save()}>
          Save
        </button>
        {price && (
          <button className="btn small ghost" disabled={busy} onClick={() => void clear()}>
            Clear
          </button>
        )}
      </div>
    </div>
  );
}
