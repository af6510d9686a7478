// The chosen vendor's QC history and its production orders, read with each choice.
import * as productionApi from "../../api/production";
import type { ProductionOrderRow } from "../../api/production";
import * as vendorsApi from "../../api/vendors";
import type { VendorQcHistory } from "../../api/replies";
import { orElse, useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";

const noHistory: VendorQcHistory = { events: [], fail_count: 0 };

export function useVendorRecord(selected: number | null) {
  const loadHistory = async (id: number | null): Promise<VendorQcHistory> => {
    if (id === null) return noHistory;
    return orElse(async () => {
      const reply = await vendorsApi.vendorQcHistory(id);
      return {
        events: listOf(reply, "events"),
        fail_count: typeof reply?.fail_count === "number" ? reply.fail_count : 0,
      };
    }, noHistory);
  };

  const historyRead = useRead(() => loadHistory(selected), [selected]);
  const history = historyRead.data ?? noHistory;
  const orders =
    useRead(async (): Promise<ProductionOrderRow[]> => {
      if (selected === null) return [];
      const reply = await orElse(
        () => productionApi.productionOrders({ vendor_id: selected }),
        null,
      );
      return listOf(reply, "production_orders");
    }, [selected]).data ?? [];

  return { historyRead, history, orders };
}
