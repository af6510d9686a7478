// The order book tab: the season's three figures, the new-order form, the
// order list and the selected order's view.
import * as salesApi from "../../api/sales";
import { useState } from "react";
import { TableHead } from "../../shell/fields";
import { formatMoney } from "../../api/money";
import { useHolds, useRead } from "../../shell/request";
import { useReportedError } from "../../shell/screenAction";
import { listOf } from "../../shell/seasons";
import type { SalesTabState } from "./tabState";
import { NewSalesOrderForm } from "./NewSalesOrderForm";
import { SalesOrderView } from "./SalesOrderView";
import { salesStatusLabel } from "./salesModel";

export function OrdersTab({ tabState }: { tabState: SalesTabState }) {
  const { seasonId, setError } = tabState;
  const [sinceShowroom, setSinceShowroom] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);
  useHolds(tabState, [selected, sinceShowroom]);

  const ordersRead = useRead(
    async () =>
      seasonId === null ? [] : listOf(await salesApi.salesOrders(seasonId), "sales_orders"),
    [seasonId],
  );
  const orders = ordersRead.data ?? [];
  const kpisRead = useRead(
    async () =>
      seasonId === null ? null : (await salesApi.salesKpis(seasonId, sinceShowroom)).kpis,
    [seasonId, sinceShowroom],
  );
  // A failed read of the figures hides them.
  const kpis = kpisRead.error === null ? (kpisRead.data ?? null) : null;
  const orderRead = useRead(
    async () => (selected === null ? null : (await salesApi.salesOrder(selected)).sales_order),
    [selected],
  );
  const order = selected === null ? null : (orderRead.data ?? null);

  useReportedError(ordersRead.error, setError);
  useReportedError(orderRead.error, setError);

  const reloadAfterAction = async () => {
    await ordersRead.reload();
    await kpisRead.reload();
    await orderRead.reload();
    await tabState.reloadStock();
  };

  return (
    <div className="orders-tab">
      {kpis && (
        <div className="grid sales-figures">
          <div className="card figure-card">
            <div className="figure-label">Orders on the book</div>
            <div className="figure">{kpis.orders_on_book}</div>
          </div>
          <div className="card figure-card">
            <div className="figure-label">Revenue (delivered, net of refunds)</div>
            <div className="figure">{formatMoney(kpis.revenue_delivered_minor, "BDT")}</div>
          </div>
          <div className="card figure-card">
            <div className="figure-label">COD outstanding</div>
            <div className="figure">{formatMoney(kpis.cod_outstanding_minor, "BDT")}</div>
            <label className="check">
              <input
                type="checkbox"
                checked={sinceShowroom}
                onChange={(event) => setSinceShowroom(event.target.checked)}
              />{" "}
              since showroom date only
            </label>
          </div>
        </div>
      )}

      <NewSalesOrderForm
        tabState={tabState}
        onRecorded={async (id) => {
          setSelected(id);
          await reloadAfterAction();
        }}
      />

      <div className="card order-book">
        <h3>Order book</h3>
        {orders.length === 0 ? (
          <p className="hint">No orders this season yet.</p>
        ) : (
          <table className="lab-table sales-orders">
            <TableHead titles={["Order", "Customer", "Channel", "Total", "Status", "Payment"]} />
            <tbody>
              {orders.map((row) => (
                <tr
                  key={row.id}
                  data-order={row.id}
                  className={row.id === selected ? "selected" : undefined}
                  onClick={() => setSelected(row.id)}
                >
                  <td>{row.order_no}</td>
                  <td>{row.customer_name}</td>
                  <td>{row.channel}</td>
                  <td>{formatMoney(row.total_minor, "BDT")}</td>
                  <td>{salesStatusLabel(row.status)}</td>
                  <td>{row.pay_state}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>

      {order && (
        <SalesOrderView
          key={order.id}
          order={order}
          tabState={tabState}
          reload={reloadAfterAction}
        />
      )}
    </div>
  );
}
