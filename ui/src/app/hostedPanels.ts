// The panels of other screens the Tech Pack Lab shows (see shell/hostedPanels).
import { CostingPanel } from "../screens/costing/CostingPanel";
import { RfqPacketsPanel } from "../screens/rfq/RfqPacketsPanel";
import { PackRowSends, VendorTrackingPanels } from "../screens/rfq/VendorSends";
import type { HostedPanels } from "../shell/hostedPanels";

export const hostedPanels: HostedPanels = {
  RfqPacketsPanel,
  CostingPanel,
  PackRowSends,
  VendorTrackingPanels,
};
