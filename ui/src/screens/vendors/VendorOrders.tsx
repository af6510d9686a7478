// The chosen vendor's production orders.
import type { ProductionOrderRow } from "../../api/production";
import { orderCells } from "./vendorsModel";

interface Props {
  orders: ProductionOrderRow[];
  go?: (id: string) => void;
}

export function VendorOrders({ orders, go }: Props) {
  return (
    <>
      <h4>Production orders ({orders.length})</h4>
      {orders.length === 0 ? (
        <p className="hint">
          No production orders with this vendor yet — orders are placed from an accepted quote in
          the RFQ panel, or as direct orders in the Production module.
        </p>
      ) : (
        <table className="lab-table vendor-orders">
          <thead>
            <tr>
              {[
                "Order",
                "Style",
                "Origin",
                "Kind",
                "Status",
                "Pieces",
                "Produced",
                "Agreed /pc",
              ].map((title) => (
                <th key={title}>{title}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {orders.map((order) => (
              <tr key={order.id}>
                {orderCells(order).map((cell, index) => (
                  <td key={index}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="actions">
        <button className="btn ghost" onClick={() => go?.("production")}>
          Open in Production →
        </button>
      </div>
    </>
  );
}
