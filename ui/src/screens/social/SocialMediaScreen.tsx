// Social media: one calendar year of special days, built-in and the user's
// own, each with one post that the user writes, has approved, schedules and
// posts on the platform themselves. Nothing is drafted, reminded or posted
// automatically; while a generation started elsewhere runs, the calendar is
// read again every 2.5 s so its words show up.
import * as aiApi from "../../api/ai";
import * as socialApi from "../../api/social";
import { useState } from "react";
import { useRereadAfterAnswers } from "../../shell/polling";
import { useActingUser, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { orElse, useAction, useHolds, useRead } from "../../shell/request";
import {
  ModuleOffNotice,
  ScreenMessages,
  useModuleState,
  useReportedError,
} from "../../shell/screenAction";
import { AddDayCard } from "./AddDayCard";
import { DueCard } from "./DueCard";
import type { SocialTabState } from "./tabState";
import { finishedDesigns } from "../../shell/designJobs";
import { generationUnderWay } from "./socialModel";
import { YearCalendar, YearPicker } from "./YearCalendar";

// What a workspace without users cannot do here.
const NO_USERS_NOTE = "Approving a post always needs a named CEO or Project Manager.";

export function SocialMediaScreen() {
  const [actor, setActor] = useActingUser();
  const [users] = useUsers();
  const [year, setYear] = useState(() => new Date().getFullYear());
  const calendarRead = useRead(() => socialApi.socialDays(year), [year]);
  const jobsRead = useRead(() => orElse(aiApi.jobs, { jobs: [] }), []);
  const moduleState = useModuleState("social-media");
  const screen = useAction();
  useReportedError(calendarRead.error, screen.setError);
  useHolds(screen, year);

  const calendar = calendarRead.data;
  const { reload: reloadCalendar } = calendarRead;
  const { reload: reloadJobs } = jobsRead;
  // Each calendar that shows a post waiting for the engine sets the next read;
  // a newer calendar or leaving the screen drops the pending one.
  useRereadAfterAnswers(generationUnderWay(calendar), [calendar], () => {
    void reloadCalendar();
    void reloadJobs();
  });

  const tabState: SocialTabState = {
    actor,
    year: calendar?.year ?? year,
    designs: finishedDesigns(jobsRead.data?.jobs ?? []),
    busy: screen.busy,
    setError: screen.setError,
    act: screen.act,
    changed: screen.changed,
    reloadCalendar,
  };

  return (
    <div className="screen social-screen">
      <div className="page-head">
        <h2>Social Media — the year, planned</h2>
        <p>
          Special days don’t surprise a 1-man army — they’re prepared here all year. House rule:
          every special-day post is drafted → approved → scheduled at least 7 days before the day.{" "}
          <b>You draft, you approve, you post</b> — nothing is drafted, reminded or posted
          automatically; posting happens on the platform, by you.
        </p>
      </div>

      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor} note={NO_USERS_NOTE}>
        <YearPicker year={year} setYear={setYear} calendar={calendar} />
      </WorkspaceActingPanel>

      <ModuleOffNotice state={moduleState} name="Social Media" />
      <ScreenMessages screen={screen} />
      {calendar && <DueCard tabState={tabState} due={calendar.due_posts} />}
      <AddDayCard tabState={tabState} showYear={setYear} />
      <p className="hint">
        Vodururu Zaze (LMR·L1) is planned — its engine is not available yet, so the Generate buttons
        are disabled. Write and edit every post by hand right now.
      </p>
      {calendar && <YearCalendar tabState={tabState} calendar={calendar} />}
    </div>
  );
}
