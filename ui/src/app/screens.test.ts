import type { ReactElement } from "react";
import { describe, expect, it } from "vitest";
import { CostingScreen } from "../screens/costing/CostingScreen";
import { ModelManager } from "../screens/ModelManagerScreen";
import { PendingScreen } from "../screens/PendingScreen";
import { SeasonPlannerScreen } from "../screens/planner/SeasonPlannerScreen";
import { AiStudioScreen } from "../screens/studio/AiStudioScreen";
import { VendorsScreen } from "../screens/vendors/VendorsScreen";
import { ProductionScreen } from "../screens/production/ProductionScreen";
import { OrdersSalesScreen } from "../screens/sales/OrdersSalesScreen";
import { MarketingScreen } from "../screens/marketing/MarketingScreen";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { allScreens, headerTitle, screenContent, utilityScreens } from "./screens";

describe("screen catalogue", () => {
  it("lists every screen once, and names only the catalogue's in the header", () => {
    const ids = [...allScreens, ...utilityScreens].map((screen) => screen.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(allScreens.map((screen) => screen.id).slice(0, 2)).toEqual(["dashboard", "seasons"]);
    expect([headerTitle("team-hiring"), headerTitle("settings"), headerTitle("nowhere")]).toEqual([
      "Team & Hiring",
      "Loomaris",
      "Loomaris",
    ]);
  });
});

describe("screen content", () => {
  const setup = { steps: [], done: 0, total: 3, pct: 0 };
  const context = {
    go: () => {},
    seasons: [],
    takeSeasons: () => {},
    activeSeason: 7,
    onboarding: null,
    setup,
    mode: "human" as const,
  };
  const shown = (id: string) => screenContent(id, context) as ReactElement<Record<string, unknown>>;
  it("shows a screen's own component with what the layout hands it", () => {
    expect(shown("season-planner").type).toBe(SeasonPlannerScreen);
    expect(shown("season-planner").props).toEqual({
      activeSeasonId: 7,
      onSeasons: context.takeSeasons,
    });
    expect(shown("team-hiring").props).toEqual({});
    expect(shown("ai-studio").type).toBe(AiStudioScreen);
    expect(shown("ai-studio").props).toEqual({ go: context.go });
    expect(shown("model-manager").type).toBe(ModelManager);
    expect(shown("model-manager").props).toEqual({ form: "screen" });
    expect(shown("costing").type).toBe(CostingScreen);
    expect(shown("costing").props).toEqual({});
    expect(shown("vendors").type).toBe(VendorsScreen);
    expect(shown("vendors").props).toEqual({ go: context.go });
    expect(shown("production").type).toBe(ProductionScreen);
    expect(shown("production").props).toEqual({ go: context.go });
    expect(shown("orders-sales").type).toBe(OrdersSalesScreen);
    expect(shown("orders-sales").props).toEqual({ activeSeason: 7, go: context.go });
    expect(shown("marketing").type).toBe(MarketingScreen);
    expect(shown("marketing").props).toEqual({ activeSeason: 7, go: context.go });
    expect(shown("dashboard").type).toBe(DashboardScreen);
    expect(shown("dashboard").props).toEqual({
      seasons: [],
      onboarding: null,
      setup,
      mode: "human",
      go: context.go,
    });
  });
  it("shows the pending notice under the screen's name, or Loomaris for an unknown id", () => {
    // Every catalogue screen not built yet, and an id that names no screen.
    const pending = allScreens
      .filter((screen) => !screen.render)
      .map((screen) => [screen.id, screen.name]);
    for (const [id, name] of [...pending, ["nowhere", "Loomaris"]]) {
      expect(shown(id).type).toBe(PendingScreen);
      expect(shown(id).props).toEqual({ name });
    }
  });
});
