// The app layout: boot gates, then sidebar, header, model banner and the current screen.
import * as aiApi from "../api/ai";
import * as seasonsApi from "../api/seasons";
import { useCallback, useEffect, useEffectEvent, useRef, useState } from "react";
import type { ModelStatus } from "../api/replies";
import { headerTitle, screenContent } from "./screens";
import {
  listOf,
  noCoreBehind,
  readDemoSeasons,
  settleActiveSeason,
  setupStatus,
  type OnboardingRecord,
} from "../shell/seasons";
import { type SeasonRecord } from "../api/replies";
import { SessionProvider, useSession } from "../shell/session";
import { readStored, writeStored } from "../shell/storage";
import { Sidebar } from "./Sidebar";
import { Header } from "./Header";
import { hostedPanels } from "./hostedPanels";
import { HostedPanelsProvider } from "../shell/hostedPanels";
import { LeaveGuardProvider, type LeaveGuard } from "../shell/leaveGuard";
import type { Mode } from "../shell/mode";
import { OnboardingWizard } from "../screens/OnboardingWizard";
import { PasswordChangeScreen, SignInScreen } from "../screens/SignIn";
import { ModelManager } from "../screens/ModelManagerScreen";
import { attempt, orElse, readAgainWhenBusy } from "../shell/request";

function packComplete(status: ModelStatus): boolean {
  return status.complete === true;
}

// The remembered mode; without one, the mode onboarding chose, so the header
// never contradicts the record it was set up with.
function startingMode(onboarding: OnboardingRecord | null): Mode {
  const stored = readStored<string | null>("lmr.mode", null);
  if (stored === "ai" || stored === "human") return stored;
  return onboarding?.mode === "human" ? "human" : "ai";
}

function LayoutBody() {
  const { state: session, refresh } = useSession();
  const [onboarding, setOnboarding] = useState<OnboardingRecord | null>(() =>
    readStored<OnboardingRecord | null>("lmr.onboarding", null),
  );
  const [mode, setModeState] = useState<Mode>(() => startingMode(onboarding));
  const [screen, setScreen] = useState("dashboard");
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  // Until the first season read answers, the header says so rather than "No season yet".
  const [seasonsRead, setSeasonsRead] = useState(false);
  const [activeSeason, setActiveSeason] = useState<number | string | null>(null);
  // undefined: not read yet; null: the read failed
  const [modelStatus, setModelStatus] = useState<ModelStatus | null | undefined>(undefined);
  const [modelsDeferred, setModelsDeferred] = useState(
    () => readStored<boolean>("lmr.modelsDeferred", false) === true,
  );

  const setMode = (next: Mode) => {
    setModeState(next);
    writeStored("lmr.mode", next);
  };

  const takeSeasons = useCallback((list: SeasonRecord[]) => setSeasons(list), []);
  // The shown screen's guard, asked before another screen is shown.
  const leaveGuard = useRef<LeaveGuard | null>(null);
  const setLeaveGuard = useCallback((guard: LeaveGuard | null) => {
    leaveGuard.current = guard;
  }, []);

  useEffect(() => {
    setActiveSeason((chosen) => settleActiveSeason(seasons, chosen));
  }, [seasons]);

  useEffect(() => {
    if (!onboarding) return;
    let live = true;
    // Only without a core does the layout show the local demo seasons; a
    // busy workspace is read again until it answers.
    const readSeasons = () =>
      void attempt(() => seasonsApi.seasons()).then((read) => {
        if (!live) return;
        if (!read.ok && readAgainWhenBusy(read.failure, () => live, readSeasons)) return;
        if (read.ok) setSeasons(listOf(read.value, "seasons"));
        else setSeasons(noCoreBehind(read.failure) ? readDemoSeasons() : []);
        setSeasonsRead(true);
      });
    readSeasons();
    return () => {
      live = false;
    };
  }, [onboarding]);

  const readModelStatus = useEffectEvent(() => {
    if (!onboarding) return;
    if (screen === "model-manager" && modelStatus !== undefined) return;
    let live = true;
    void orElse(() => aiApi.models(), null).then(
      (status) => live && setModelStatus(status ?? null),
    );
    return () => {
      live = false;
    };
  });
  useEffect(() => readModelStatus(), [onboarding, screen]);

  if (!onboarding) {
    return (
      <OnboardingWizard
        onDone={(record) => {
          setModeState(record.mode);
          setOnboarding(record);
        }}
      />
    );
  }

  const modelKnown = modelStatus !== undefined && modelStatus !== null;
  if (modelKnown && !packComplete(modelStatus!) && !modelsDeferred) {
    return (
      <ModelManager
        form="page"
        onContinue={() => setModelStatus({ ...modelStatus!, complete: true })}
        onLater={() => {
          writeStored("lmr.modelsDeferred", true);
          setModelsDeferred(true);
        }}
      />
    );
  }

  if (session?.enabled && !session.user) return <SignInScreen onSignedIn={refresh} />;
  if (session?.user && session.mustChange)
    return <PasswordChangeScreen user={session.user} onChanged={refresh} />;

  // Whether the shown screen may go: its guard asks when it holds unsaved work.
  const mayLeave = () => leaveGuard.current?.() ?? Promise.resolve(true);
  const go = (id: string) => {
    if (id === screen || !leaveGuard.current) return setScreen(id);
    void mayLeave().then((leave) => leave && setScreen(id));
  };
  const status = setupStatus(onboarding, seasons);
  const showBanner = modelKnown && !packComplete(modelStatus!) && screen !== "model-manager";

  return (
    <div className="app">
      <Sidebar current={screen} go={go} status={status} />
      <div className="main-column">
        <Header
          title={headerTitle(screen)}
          seasons={seasons}
          seasonsLoading={!seasonsRead}
          activeSeason={activeSeason}
          onChooseSeason={(id) => setActiveSeason(settleActiveSeason(seasons, id))}
          mode={mode}
          onMode={setMode}
          mayLeave={mayLeave}
        />
        <main className="content">
          {showBanner && (
            <div className="card model-banner">
              <b>AI models aren't downloaded yet</b> — generation is off until the model pack is
              complete and verified.{" "}
              <button className="btn small olive" onClick={() => go("model-manager")}>
                Open Model Manager
              </button>
            </div>
          )}
          <LeaveGuardProvider value={setLeaveGuard}>
            <HostedPanelsProvider panels={hostedPanels}>
              {screenContent(screen, {
                go,
                seasons,
                takeSeasons,
                activeSeason,
                onboarding,
                setup: status,
                mode,
              })}
            </HostedPanelsProvider>
          </LeaveGuardProvider>
        </main>
      </div>
    </div>
  );
}

export function AppLayout() {
  return (
    <SessionProvider>
      <LayoutBody />
    </SessionProvider>
  );
}
