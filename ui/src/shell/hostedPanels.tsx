// The panels the Tech Pack Lab shows for its open pack that other screens
// own: the quotation packets (rfq), the cost sheets (costing) and the sends to
// vendors (rfq). A screen imports no other screen, so the app layer hands
// these in through a context and the Lab draws what it is handed.
import { createContext, useContext, type ComponentType, type ReactNode } from "react";
import type { PackRow, PackVersion, Vendor } from "../api/replies";
import type { SendKind, TrackedPacket } from "./vendorTracking";

export interface RfqPacketsPanelProps {
  packId: number;
  styleId: number | null;
  versions: PackVersion[];
  actor: number | null;
  canEdit: boolean;
  canApprove: boolean;
}

export interface CostingPanelProps {
  styleId: number;
  versions: PackVersion[];
  actor: number | null;
  canEdit: boolean;
  canApprove: boolean;
}

export interface PackRowSendsProps {
  packId: number;
  vendors: Vendor[];
  actor: number | null;
  canApprove: boolean;
  // The row action running now, if any.
  running: string | null;
  onSend: (action: SendKind, work: () => Promise<string>) => void;
}

// What the list read of a pack: its working version's label, its production
// ratio's text and its packets.
export interface LabExtras {
  label?: string;
  ratio?: string;
  packets?: TrackedPacket[];
}

export interface VendorTrackingPanelsProps {
  packs: PackRow[];
  extras: Record<number, LabExtras>;
  vendors: Vendor[];
  actor: number | null;
  canApprove: boolean;
  onRefresh: () => Promise<void>;
}

export interface HostedPanelProps {
  RfqPacketsPanel: RfqPacketsPanelProps;
  CostingPanel: CostingPanelProps;
  PackRowSends: PackRowSendsProps;
  VendorTrackingPanels: VendorTrackingPanelsProps;
}

export type HostedPanels = { [K in keyof HostedPanelProps]: ComponentType<HostedPanelProps[K]> };

const HostedPanelsContext = createContext<HostedPanels | null>(null);

export function HostedPanelsProvider({
  panels,
  children,
}: {
  panels: HostedPanels;
  children: ReactNode;
}) {
  return <HostedPanelsContext.Provider value={panels}>{children}</HostedPanelsContext.Provider>;
}

// The panel the app layer handed in; a screen drawn outside the layout has none.
export function useHostedPanel<K extends keyof HostedPanels>(name: K): HostedPanels[K] {
  const panels = useContext(HostedPanelsContext);
  if (!panels) throw new Error(`${name} is drawn only inside the app layout`);
  return panels[name];
}
