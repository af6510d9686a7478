// The season list of the app layout: reading it, the local demo list, the active
// season, and the setup status built on it.
import { ApiError } from "../api/transport";
import type { SeasonRecord } from "../api/replies";
import { readStored, writeStored } from "./storage";

export const DEMO_KEY = "lmr.demoSeasons";

export const demoSeed: SeasonRecord[] = [
  {
    id: "demo-eid-2027",
    name: "Eid 2027",
    kind: "Eid",
    showroomDate: "2027-02-20",
    status: "active",
    stylesCount: 0,
  },
  {
    id: "demo-winter-2025",
    name: "Winter 2025",
    kind: "Winter",
    showroomDate: "2025-10-15",
    status: "archived",
    stylesCount: 24,
  },
];

// Whether a failure says that no core answered at all (the interface runs
// without one): only then do the season lists fall back to the demo list. A
// core's own answer, busy or a refusal, carries its code.
export function noCoreBehind(failure: unknown): boolean {
  return !(failure instanceof ApiError && failure.code !== undefined);
}

export function readDemoSeasons(): SeasonRecord[] {
  const stored = readStored<SeasonRecord[] | null>(DEMO_KEY, null);
  if (Array.isArray(stored)) return stored;
  writeStored(DEMO_KEY, demoSeed);
  return demoSeed.map((season) => ({ ...season }));
}

// The new season heads the list and is its only active one.
export function addDemoSeason(list: SeasonRecord[], season: SeasonRecord): SeasonRecord[] {
  const next = [season, ...list.map((old) => ({ ...old, status: "archived" }))];
  writeStored(DEMO_KEY, next);
  return next;
}

// The list of a reply such as GET /seasons: the reply's `field`, or the reply
// itself when it is a list; an empty list for anything else.
export function listOf<K extends string, T>(
  reply: { [key in K]?: T[] | null } | T[] | null | undefined,
  field: K,
): T[] {
  if (Array.isArray(reply)) return reply;
  if (reply && typeof reply === "object") {
    const inner: unknown = reply[field];
    if (Array.isArray(inner)) return inner as T[];
  }
  return [];
}

export function showroomOf(season: SeasonRecord): string | null {
  return (season.showroom_date ?? season.showroomDate ?? null) || null;
}

// Keeps the chosen season unless an active one exists and the choice is not
// active, or nothing is active and the choice is not listed.
export function settleActiveSeason(
  list: SeasonRecord[],
  chosen: number | string | null,
): number | string | null {
  const active = list.filter((season) => season.status === "active");
  if (active.length > 0) {
    if (!active.some((season) => season.id === chosen)) return active[0].id;
    return chosen;
  }
  if (list.length > 0 && !list.some((season) => season.id === chosen)) return list[0].id;
  return chosen;
}

export interface OnboardingRecord {
  mode: "ai" | "human";
  targetCountry: string;
  seasonName: string;
  showroomDate: string;
  mix: { men: number; women: number; kids: number };
  completedAt: string;
}

export interface SetupStep {
  label: string;
  done: boolean;
}

export interface SetupStatus {
  steps: SetupStep[];
  done: number;
  total: number;
  pct: number;
}

export function setupStatus(
  onboarding: OnboardingRecord | null,
  seasons: SeasonRecord[],
): SetupStatus {
  const steps: SetupStep[] = [
    { label: "Onboarding completed", done: onboarding !== null },
    { label: "First season created", done: seasons.some((season) => season.status === "active") },
    { label: "Category mix set", done: Boolean(onboarding?.mix) },
  ];
  const done = steps.filter((step) => step.done).length;
  const total = steps.length;
  return { steps, done, total, pct: Math.round((done / total) * 100) };
}
