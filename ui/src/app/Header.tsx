import * as aiApi from "../api/ai";
import * as peopleApi from "../api/people";
import { useEffect, useState } from "react";
import type { BridgeJob, SeasonRecord } from "../api/replies";
import { useSession } from "../shell/session";
import type { Mode } from "../shell/mode";
import { orElse, useAction, useHolds, worded } from "../shell/request";
import { ScreenMessages } from "../shell/screenAction";
import { ChoiceSelect } from "../shell/fields";

interface Props {
  title: string;
  seasons: SeasonRecord[];
  // True while the first season read is under way.
  seasonsLoading: boolean;
  activeSeason: number | string | null;
  onChooseSeason: (id: number | string) => void;
  mode: Mode;
  onMode: (mode: Mode) => void;
  // Signing out leaves the shown screen: its unsaved work is asked about first.
  mayLeave: () => Promise<boolean>;
}

// The web-studio job pill: asked at once and every 5 seconds while shown.
function useBridgeStatus(): BridgeJob | null {
  const [status, setStatus] = useState<BridgeJob | null>(null);
  useEffect(() => {
    let live = true;
    const ask = () =>
      orElse(() => aiApi.bridgeStatus(), null).then((reply) => live && setStatus(reply ?? null));
    void ask();
    const timer = window.setInterval(ask, 5000);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, []);
  return status;
}

export function Header(props: Props) {
  const { title, seasons, seasonsLoading, activeSeason, onChooseSeason, mode, onMode, mayLeave } =
    props;
  const { state, refresh } = useSession();
  const bridge = useBridgeStatus();
  const user = state?.user ?? null;
  // A sign-out the core did not take says so; a busy workspace offers Try
  // again, which asks about unsaved work again, while the same user is in.
  const signingOut = useAction();
  useHolds(signingOut, user?.id ?? null);
  const leaveAndSignOut = () =>
    signingOut.run(async () => {
      if (!(await mayLeave())) return;
      try {
        await worded(
          () => peopleApi.sessionLogout(),
          (message) => `⚠ You are still signed in — ${message}`,
        );
      } finally {
        // The session is read again either way.
        await refresh();
      }
    });
  const jobStatus = bridge?.job?.status ?? bridge?.status;
  const prompt = bridge?.job?.prompt ?? bridge?.prompt;
  return (
    <>
      <header className="header">
        <div className="header-title">{title}</div>
        {bridge?.active === true && (
          <span className="pill active" title={prompt || "Web Studio job"}>
            {jobStatus === "running" ? "Web job generating…" : "Web job queued"}
          </span>
        )}
        <div className="header-space" />
        <ChoiceSelect
          aria-label="Active season"
          className="season-select"
          disabled={seasons.length === 0}
          value={seasons.length === 0 ? "" : String(activeSeason ?? "")}
          onChange={(id) => {
            const picked = seasons.find((season) => String(season.id) === id);
            if (picked) onChooseSeason(picked.id);
          }}
          choices={seasons.map((season) => [
            String(season.id),
            `${season.name}${season.status !== "active" ? " (archived)" : ""}`,
          ])}
        >
          {seasons.length === 0 && (
            <option value="">{seasonsLoading ? "Loading seasons…" : "No season yet"}</option>
          )}
        </ChoiceSelect>
        <div className="mode-toggle">
          <button className={mode === "ai" ? "on" : ""} onClick={() => onMode("ai")}>
            AI
          </button>
          <button className={mode === "human" ? "on" : ""} onClick={() => onMode("human")}>
            Human
          </button>
        </div>
        <span className="hint">{mode === "ai" ? "1 Man Army" : "Team"}</span>
        <div className="user-chip">
          {user ? (
            <>
              <span className="avatar">{user.username.slice(0, 2).toUpperCase()}</span>
              <span>
                {user.username} · {user.role}
              </span>
              <button
                className="btn small ghost"
                disabled={signingOut.busy}
                onClick={() => void leaveAndSignOut()}
              >
                Sign out
              </button>
            </>
          ) : (
            <>
              <span className="avatar">CEO</span>
              <span>CEO</span>
            </>
          )}
        </div>
      </header>
      {/* Below the header, which has no room for it, above the screen. */}
      {signingOut.error && (
        <div className="content" style={{ paddingBottom: 0 }}>
          <ScreenMessages screen={signingOut} />
        </div>
      )}
    </>
  );
}
