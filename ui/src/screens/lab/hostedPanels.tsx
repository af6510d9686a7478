// The Lab's places for the panels other screens own (see shell/hostedPanels):
// each draws the panel the app layer handed in, with the props it is given.
import {
  useHostedPanel,
  type CostingPanelProps,
  type PackRowSendsProps,
  type RfqPacketsPanelProps,
  type VendorTrackingPanelsProps,
} from "../../shell/hostedPanels";

export function RfqPacketsPanel(props: RfqPacketsPanelProps) {
  const Panel = useHostedPanel("RfqPacketsPanel");
  return <Panel {...props} />;
}

export function CostingPanel(props: CostingPanelProps) {
  const Panel = useHostedPanel("CostingPanel");
  return <Panel {...props} />;
}

export function PackRowSends(props: PackRowSendsProps) {
  const Sends = useHostedPanel("PackRowSends");
  return <Sends {...props} />;
}

export function VendorTrackingPanels(props: VendorTrackingPanelsProps) {
  const Panels = useHostedPanel("VendorTrackingPanels");
  return <Panels {...props} />;
}
