// The screen catalogue in sidebar order.

export interface ScreenEntry {
  id: string;
  name: string;
  phase: number;
}

export const mainScreens: ScreenEntry[] = [
  { id: "dashboard", name: "Dashboard", phase: 0 },
  { id: "seasons", name: "Seasons", phase: 0 },
  { id: "season-planner", name: "Season Planner", phase: 1 },
  { id: "ai-studio", name: "AI Studio", phase: 1 },
  { id: "tech-pack-lab", name: "Tech Pack Lab", phase: 1 },
  { id: "size-charts", name: "Size Charts", phase: 1 },
  { id: "costing", name: "Costing", phase: 1 },
  { id: "vendors", name: "Vendors", phase: 2 },
  { id: "production", name: "Production", phase: 2 },
  { id: "team-hiring", name: "Team & Hiring", phase: 2 },
  { id: "marketing", name: "Marketing", phase: 3 },
  { id: "orders-sales", name: "Orders & Sales", phase: 3 },
  { id: "rnd-lab", name: "R&D Lab", phase: 4 },
];

export const extraScreens: ScreenEntry[] = [
  { id: "ceo-approvals", name: "CEO Approvals", phase: 1 },
  { id: "social-media", name: "Social Media", phase: 3 },
];

export const allScreens: ScreenEntry[] = [...mainScreens, ...extraScreens];

// Below the catalogue, without a phase.
export const utilityScreens = [
  { id: "modules-catalog", name: "Modules" },
  { id: "model-manager", name: "Model Manager" },
  { id: "settings", name: "Settings" },
];

export function headerTitle(screenId: string): string {
  return allScreens.find((screen) => screen.id === screenId)?.name ?? "Loomaris";
}
