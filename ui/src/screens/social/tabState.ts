// What the Social media screen hands its cards: the acting user, the year of
// the calendar shown, the finished designs, one busy flag, the action wrapper
// and the reload that follows every change.
import type { Job } from "../../api/replies";
import type { Act } from "../../shell/request";

export interface SocialTabState {
  actor: number | null;
  // The year of the calendar on screen: the one its posts are sent with.
  year: number;
  designs: Job[];
  busy: boolean;
  setError: (error: string | null) => void;
  act: Act;
  // A card's form changed (see useHolds).
  changed: () => void;
  reloadCalendar: () => Promise<void>;
}
