// The Lab's places for the panels other screens own (see shell/hostedPanels):
// each draws the panel the app layer handed in, with the props it is given.
import { createElement } from "react";
import { useHostedPanel, type HostedPanelProps } from "../../shell/hostedPanels";

function hosted<K extends keyof HostedPanelProps>(name: K) {
  return function HostedPanel(props: HostedPanelProps[K]) {
    const Panel = useHostedPanel(name);
    return createElement(Panel, props);
  };
}

export const RfqPacketsPanel = hosted("RfqPacketsPanel");
export const CostingPanel = hosted("CostingPanel");
export const PackRowSends = hosted("PackRowSends");
export const VendorTrackingPanels = hosted("VendorTrackingPanels");
