// The screen catalogue in sidebar order: each screen's id, name and phase, and
// what it shows. Adding a screen is one entry here; an entry without `render`
// shows the pending notice under its name.
import type { ReactNode } from "react";
import { AiStudioScreen } from "../screens/studio/AiStudioScreen";
import { CeoApprovalsScreen } from "../screens/approvals/CeoApprovalsScreen";
import { CostingScreen } from "../screens/costing/CostingScreen";
import { MarketingScreen } from "../screens/marketing/MarketingScreen";
import { ModelManager } from "../screens/ModelManagerScreen";
import { ModulesScreen } from "../screens/ModulesScreen";
import { OrdersSalesScreen } from "../screens/sales/OrdersSalesScreen";
import { PendingScreen } from "../screens/PendingScreen";
import { ProductionScreen } from "../screens/production/ProductionScreen";
import { RndLabScreen } from "../screens/rnd/RndLabScreen";
import { SeasonPlannerScreen } from "../screens/planner/SeasonPlannerScreen";
import { SeasonsScreen } from "../screens/SeasonsScreen";
import { SettingsScreen } from "../screens/SettingsScreen";
import { SizeChartsScreen } from "../screens/sizeCharts/SizeChartsScreen";
import { SocialMediaScreen } from "../screens/social/SocialMediaScreen";
import { TechPackLabScreen } from "../screens/lab/TechPackLabScreen";
import { TeamHiringScreen } from "../screens/team/TeamHiringScreen";
import { VendorsScreen } from "../screens/vendors/VendorsScreen";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import type { Mode } from "../shell/mode";
import type { OnboardingRecord, SetupStatus } from "../shell/seasons";
import type { SeasonRecord } from "../api/replies";

// What the layout hands the current screen.
export interface ScreenContext {
  go: (id: string) => void;
  seasons: SeasonRecord[];
  takeSeasons: (list: SeasonRecord[]) => void;
  activeSeason: number | string | null;
  onboarding: OnboardingRecord | null;
  setup: SetupStatus;
  mode: Mode;
}

export interface ScreenEntry {
  id: string;
  name: string;
  render?: (context: ScreenContext) => ReactNode;
}

// A screen of the catalogue, with its phase badge (0 shows none).
export interface CatalogueEntry extends ScreenEntry {
  phase: number;
}

export const mainScreens: CatalogueEntry[] = [
  {
    id: "dashboard",
    name: "Dashboard",
    phase: 0,
    render: (context) => (
      <DashboardScreen
        seasons={context.seasons}
        onboarding={context.onboarding}
        setup={context.setup}
        mode={context.mode}
        go={context.go}
      />
    ),
  },
  {
    id: "seasons",
    name: "Seasons",
    phase: 0,
    render: (context) => <SeasonsScreen onSeasons={context.takeSeasons} />,
  },
  {
    id: "season-planner",
    name: "Season Planner",
    phase: 1,
    render: (context) => (
      <SeasonPlannerScreen activeSeasonId={context.activeSeason} onSeasons={context.takeSeasons} />
    ),
  },
  {
    id: "ai-studio",
    name: "AI Studio",
    phase: 1,
    render: (context) => <AiStudioScreen go={context.go} />,
  },
  {
    id: "tech-pack-lab",
    name: "Tech Pack Lab",
    phase: 1,
    render: (context) => <TechPackLabScreen go={context.go} activeSeason={context.activeSeason} />,
  },
  { id: "size-charts", name: "Size Charts", phase: 1, render: () => <SizeChartsScreen /> },
  { id: "costing", name: "Costing", phase: 1, render: () => <CostingScreen /> },
  {
    id: "vendors",
    name: "Vendors",
    phase: 2,
    render: (context) => <VendorsScreen go={context.go} />,
  },
  {
    id: "production",
    name: "Production",
    phase: 2,
    render: (context) => <ProductionScreen go={context.go} />,
  },
  { id: "team-hiring", name: "Team & Hiring", phase: 2, render: () => <TeamHiringScreen /> },
  {
    id: "marketing",
    name: "Marketing",
    phase: 3,
    render: (context) => <MarketingScreen activeSeason={context.activeSeason} go={context.go} />,
  },
  {
    id: "orders-sales",
    name: "Orders & Sales",
    phase: 3,
    render: (context) => <OrdersSalesScreen activeSeason={context.activeSeason} go={context.go} />,
  },
  {
    id: "rnd-lab",
    name: "R&D Lab",
    phase: 4,
    render: (context) => <RndLabScreen activeSeasonId={context.activeSeason} go={context.go} />,
  },
];

export const extraScreens: CatalogueEntry[] = [
  {
    id: "ceo-approvals",
    name: "CEO Approvals",
    phase: 1,
    render: (context) => <CeoApprovalsScreen go={context.go} />,
  },
  {
    id: "social-media",
    name: "Social Media",
    phase: 3,
    render: () => <SocialMediaScreen />,
  },
];

export const allScreens: CatalogueEntry[] = [...mainScreens, ...extraScreens];

// Below the catalogue, without a phase.
export const utilityScreens: ScreenEntry[] = [
  { id: "modules-catalog", name: "Modules", render: () => <ModulesScreen /> },
  { id: "model-manager", name: "Model Manager", render: () => <ModelManager form="screen" /> },
  { id: "settings", name: "Settings", render: () => <SettingsScreen /> },
];

// The header names the catalogue's screens; the others are "Loomaris".
export function headerTitle(screenId: string): string {
  return allScreens.find((screen) => screen.id === screenId)?.name ?? "Loomaris";
}

// What the content area shows for a screen id.
export function screenContent(screenId: string, context: ScreenContext): ReactNode {
  const entry = [...allScreens, ...utilityScreens].find((screen) => screen.id === screenId);
  return entry?.render ? entry.render(context) : <PendingScreen name={entry?.name ?? "Loomaris"} />;
}
