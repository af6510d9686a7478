// CEO Approvals: every decision that waits for the CEO or a Project Manager.
// Copies and posts are decided here in place, due posts are recorded as
// posted, and the families decided elsewhere are counted with a way there.
// The inbox is read when the screen opens and again after each decision.
import * as approvalsApi from "../../api/approvals";
import { useActingUser, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { rereadWhenStale, useAction, useHolds, useRead } from "../../shell/request";
import { ScreenMessages, useReportedError } from "../../shell/screenAction";
import { DuePostsCard } from "./DuePostsCard";
import { FamiliesCard } from "./FamiliesCard";
import { MarketingCopiesCard } from "./MarketingCopiesCard";
import { SocialPostsCard } from "./SocialPostsCard";
import type { InboxTabState } from "./tabState";

// Decisions need a named user: the inbox has no workspace mode.
const NO_USERS =
  "No workspace users yet — decisions need a named CEO or Project Manager. Create users in Team & Hiring first.";

export function CeoApprovalsScreen({ go }: { go: (id: string) => void }) {
  const [actor, setActor] = useActingUser();
  const [users] = useUsers();
  const inbox = useRead(() => approvalsApi.approvalsPending(), []);
  const screen = useAction();
  useReportedError(inbox.error, screen.setError);

  const tabState: InboxTabState = {
    actor,
    busy: screen.busy,
    decide: (work, success) =>
      void screen.act(() => rereadWhenStale(work, inbox.reload), success, inbox.reload),
    changed: screen.changed,
  };
  const shown = inbox.data;
  // A decision is on an item of the inbox shown: read again, it may be gone.
  useHolds(screen, [actor, shown]);

  return (
    <div className="screen approvals-screen">
      <div className="page-head">
        <h2>CEO Approvals</h2>
        <p>
          Every pending decision in one place. Approving here applies the decision in the source
          module — nothing ships without it.
        </p>
      </div>

      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor} emptyHint={NO_USERS} />

      <ScreenMessages screen={screen} />

      {shown && (
        <>
          <DuePostsCard due={shown.due_social_posts ?? []} tabState={tabState} go={go} />
          <SocialPostsCard posts={shown.social_posts ?? []} tabState={tabState} />
          <MarketingCopiesCard copies={shown.marketing_copies ?? []} tabState={tabState} />
          <FamiliesCard families={shown.families ?? []} go={go} />
        </>
      )}
    </div>
  );
}
