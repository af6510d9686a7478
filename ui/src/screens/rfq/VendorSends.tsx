// The Lab's sends to vendors: the send controls of a pack row, and the panels
// at the foot of the screen that list the approved packs and track every
// pack sent to a pattern house or a factory.
import { useState } from "react";
import type { PackRowSendsProps, VendorTrackingPanelsProps } from "../../shell/hostedPanels";
import type { PackRow, Vendor } from "../../api/replies";
import { PIECE_BOUND, countField } from "../../api/money";
import { vendorOption, versionLabel } from "../../shell/packLabels";
import { chosenVendor, patternHouseOption, sendPackToVendor, vendorsOfKind } from "./vendorSends";
import {
  FACTORY_TYPES,
  PATTERN_HOUSE_TYPES,
  sendThenReadAgain,
  trackedRows,
  type SendKind,
} from "../../shell/vendorTracking";
import { useConfirm } from "../../shell/ConfirmDialog";
import { attempt } from "../../shell/request";
import { AnswerLine } from "../../shell/screenAction";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

// A pack row's vendor option: its place, where it comes from, its sample fee.
const rowOption = (vendor: Vendor, withCost: boolean) =>
  vendorOption(
    { ...vendor, city: vendor.city ?? undefined, country: vendor.country ?? undefined },
    withCost,
  );

const SEND_TOOLTIP = "Only the CEO or Project Manager can send a pack to a vendor";

// The pieces typed for a bulk order: none when empty; a text that is no
// whole count of 0 or more within the piece bound stops the send (it throws)
// before its first request, so no approval is made for an order never sent.
export function quantityOf(text: string): number | null {
  return countField(text, "Quantity in pcs", PIECE_BOUND);
}

interface SelectProps {
  label: string;
  vendors: Vendor[];
  chosen: string | undefined;
  onChoose: (id: string) => void;
  option: (vendor: Vendor) => string;
}

// The vendor a send goes to: the chosen one, the first until one is chosen.
function VendorSelect({ label, vendors, chosen, onChoose, option }: SelectProps) {
  return (
    <ChoiceSelect
      aria-label={label}
      value={String(chosenVendor(vendors, chosen)?.id ?? "")}
      onChange={onChoose}
      choices={vendors.map((vendor) => [String(vendor.id), option(vendor)])}
    />
  );
}

// The props the Lab hands a row's sends and the panels (see shell/hostedPanels).
type RowProps = PackRowSendsProps;

// A pack row's second line: a sample to a pattern house, a bulk order to a factory.
export function PackRowSends({ packId, vendors, actor, canApprove, running, onSend }: RowProps) {
  const [house, setHouse] = useState<string>();
  const [factory, setFactory] = useState<string>();
  const [quantity, setQuantity] = useState("500");
  const houses = vendorsOfKind(vendors, "Pattern House");
  const factories = vendorsOfKind(vendors, "Factory");
  const [dialog, confirm] = useConfirm();
  const send = (kind: SendKind, vendor: Vendor | null) =>
    vendor &&
    onSend(kind, () =>
      sendPackToVendor({
        packId,
        vendorId: vendor.id,
        kind,
        quantity: kind === "bulk" ? quantityOf(quantity) : null,
        actor,
        vendorName: vendor.name,
        confirm: (question) =>
          confirm(question, kind === "bulk" ? "Send the order" : "Approve and send"),
      }),
    );
  const disabled = !canApprove || running !== null;
  return (
    <div className="pack-sends" data-testid="pack-sends">
      {dialog}
      {houses.length > 0 ? (
        <div className="row">
          <VendorSelect
            label="Pattern house"
            vendors={houses}
            chosen={house}
            onChoose={setHouse}
            option={(vendor) => rowOption(vendor, true)}
          />
          <button
            type="button"
            className="btn olive small"
            disabled={disabled}
            title={canApprove ? undefined : SEND_TOOLTIP}
            onClick={() => send("sample", chosenVendor(houses, house))}
          >
            {running === "sample" ? "Sending…" : "Send to Pattern House"}
          </button>
        </div>
      ) : (
        <div className="hint">No pattern house has joined yet.</div>
      )}
      {factories.length > 0 ? (
        <div className="row">
          <VendorSelect
            label="Factory"
            vendors={factories}
            chosen={factory}
            onChoose={setFactory}
            option={(vendor) => rowOption(vendor, false)}
          />
          <NumberBox
            min={1}
            className="pack-qty"
            aria-label="Quantity in pcs"
            value={quantity}
            onText={setQuantity}
          />
          <button
            type="button"
            className="btn small"
            disabled={disabled}
            title={canApprove ? undefined : SEND_TOOLTIP}
            onClick={() => send("bulk", chosenVendor(factories, factory))}
          >
            {running === "bulk" ? "Sending…" : "Send to Factory — bulk order"}
          </button>
        </div>
      ) : (
        <div className="hint">No factory has joined yet.</div>
      )}
    </div>
  );
}

type PanelProps = VendorTrackingPanelsProps;

// The three panels at the foot of the Lab, whatever pack is open.
export function VendorTrackingPanels({
  packs,
  extras,
  vendors,
  actor,
  canApprove,
  onRefresh,
}: PanelProps) {
  const approved = packs.filter((pack) => pack.status === "Approved for Bulk");
  const houses = vendorsOfKind(vendors, "Pattern House");
  const packetsOf = (id: number) => extras[id]?.packets ?? [];
  const inPatternHouse = trackedRows(packs, packetsOf, PATTERN_HOUSE_TYPES);
  const forFactory = trackedRows(packs, packetsOf, FACTORY_TYPES);
  const [chosen, setChosen] = useState<Record<number, string>>({});
  const [sending, setSending] = useState<number | null>(null);
  const [messages, setMessages] = useState<Record<number, string>>({});
  const [dialog, confirm] = useConfirm();

  const send = async (pack: PackRow) => {
    const vendor = chosenVendor(houses, chosen[pack.id]);
    if (!vendor) return;
    setSending(pack.id);
    setMessages((now) => ({ ...now, [pack.id]: "" }));
    const sent = await attempt(() =>
      sendThenReadAgain(
        () =>
          sendPackToVendor({
            packId: pack.id,
            vendorId: vendor.id,
            kind: "sample",
            quantity: null,
            actor,
            vendorName: vendor.name,
            confirm: (question) => confirm(question, "Approve and send"),
          }),
        onRefresh,
      ),
    );
    const said = sent.ok ? sent.value : `⚠ ${sent.message}`;
    setMessages((now) => ({ ...now, [pack.id]: said }));
    setSending(null);
  };

  return (
    <>
      {dialog}
      <div className="card" data-testid="approved-packs">
        <h3>✓ CEO Approved Techpack ({approved.length})</h3>
        <p className="hint">
          Packs the CEO has approved after the final check — locked for production. From here, send
          an approved pack to a pattern house for its sample.
        </p>
        {approved.length === 0 && (
          <p className="hint">
            Nothing approved yet — open a pack in My Tech Packs above, run the final check, and
            press <b>Approve</b>.
          </p>
        )}
        {approved.map((pack) => {
          const extra = extras[pack.id];
          const ratio = extra?.ratio ?? "";
          const message = messages[pack.id];
          return (
            <div className="pack-row approved-pack" key={pack.id} data-testid="approved-pack">
              <div className="pack-main">
                <div>
                  <b>{pack.style_name || "Untitled style"}</b>{" "}
                  <span className="tag ok">
                    Tech Pack {versionLabel(null, extra?.label || pack.version_label)} · Approved
                  </span>
                </div>
                <div className="hint">
                  {ratio ? `Ratio ${ratio} · ` : ""}Approved — ready to send for sampling.
                </div>
                <AnswerLine
                  text={message}
                  className={message?.startsWith("⚠") ? "error" : "hint"}
                />
              </div>
              {houses.length > 0 ? (
                <>
                  <VendorSelect
                    label="Pattern house"
                    vendors={houses}
                    chosen={chosen[pack.id]}
                    onChoose={(id) => setChosen((now) => ({ ...now, [pack.id]: id }))}
                    option={patternHouseOption}
                  />
                  <button
                    type="button"
                    className="btn olive small"
                    disabled={!canApprove || sending !== null}
                    title={canApprove ? undefined : SEND_TOOLTIP}
                    onClick={() => void send(pack)}
                  >
                    {sending === pack.id ? "Sending…" : "Send to Pattern House"}
                  </button>
                </>
              ) : (
                <span className="hint">No pattern house has joined yet.</span>
              )}
            </div>
          );
        })}
      </div>

      <div className="card" data-testid="pattern-house-track">
        <h3>Techpack in Pattern House ({inPatternHouse.length})</h3>
        <p className="hint">
          Every pack sent to a pattern house, tracked by status — the same vendor-programme records
          the Pattern House page shows.
        </p>
        {inPatternHouse.length === 0 && (
          <p className="hint">
            No pack has been sent yet — approve a pack above, then send it to a pattern house and it
            will be tracked here.
          </p>
        )}
        {inPatternHouse.map((row) => (
          <div className="track-row" key={row.key} data-testid="track-row">
            <div>
              <b>
                {row.style} Tech Pack {row.versionLabel}
              </b>{" "}
              → {row.vendor}
            </div>
            <div className="hint">
              {row.sentDate}
              {row.fee !== null ? ` · Sample fee ৳ ${row.fee}` : ""} · Status: {row.status}
            </div>
          </div>
        ))}
      </div>

      <div className="card" data-testid="factory-track">
        <h3>Techpack &amp; Order for Factory ({forFactory.length})</h3>
        <p className="hint">
          Every pack sent to a factory as a bulk order, tracked by status — the same
          vendor-programme records the Factory page shows.
        </p>
        {forFactory.length === 0 && (
          <p className="hint">
            No order has been sent yet — send a pack to a factory from My Tech Packs above and it
            will be tracked here.
          </p>
        )}
        {forFactory.map((row) => (
          <div className="track-row" key={row.key} data-testid="track-row">
            <div>
              <b>{row.style}</b> → {row.vendor}
            </div>
            <div className="hint">
              {row.sentDate} · Qty {row.quantity} pcs · Status: {row.status}
            </div>
          </div>
        ))}
      </div>
    </>
  );
}
