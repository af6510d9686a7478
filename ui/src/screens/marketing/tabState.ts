// What the Marketing screen hands its cards.
import type { CampaignView } from "../../api/marketing";
import type { Job } from "../../api/replies";
import type { Act } from "../../shell/request";

export interface MarketingTabState {
  view: CampaignView;
  // The Studio's jobs: the finished designs to attach and the pictures asked for.
  jobs: Job[];
  reloadJobs: () => Promise<void>;
  // Reads the campaign view again (after every change of it).
  reloadView: () => Promise<void>;
  actor: number | null;
  busy: boolean;
  setError: (error: string | null) => void;
  act: Act;
  // A card's form changed (see useHolds).
  changed: () => void;
  go: (id: string) => void;
}
