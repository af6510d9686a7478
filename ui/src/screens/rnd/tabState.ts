// What the R&D Lab screen hands its tabs: the acting user, the season the
// Prices, Season review and Experiments tabs work on, and the screen's one
// busy flag with its error and status cards.
import type { Style, SeasonRecord } from "../../api/replies";
import type { Act } from "../../shell/request";

export interface RndTabState {
  actor: number | null;
  seasons: SeasonRecord[];
  // The picked season; none until the seasons arrive (or when there are none).
  seasonId: number | null;
  pickSeason: (id: number | null) => void;
  // The picked season's styles; empty when it has none or they cannot be read.
  styles: Style[];
  busy: boolean;
  setError: (error: string | null) => void;
  setStatus: (status: string | null) => void;
  act: Act;
  // A tab's form or selection changed (see useHolds).
  changed: () => void;
}
