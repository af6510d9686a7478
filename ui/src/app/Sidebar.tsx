import {
  extraScreens,
  mainScreens,
  utilityScreens,
  type CatalogueEntry,
  type ScreenEntry,
} from "./screens";
import { APP_VERSION } from "../shell/version";
import type { SetupStatus } from "../shell/seasons";

interface Props {
  current: string;
  go: (id: string) => void;
  status: SetupStatus;
}

export function Sidebar({ current, go, status }: Props) {
  const item = (screen: ScreenEntry & Partial<Pick<CatalogueEntry, "phase">>) => (
    <button
      key={screen.id}
      className={`nav-item${screen.id === current ? " active" : ""}`}
      onClick={() => go(screen.id)}
      data-screen={screen.id}
    >
      <span>{screen.name}</span>
      {screen.phase !== undefined && screen.phase > 0 && (
        <span className="phase">P{screen.phase}</span>
      )}
    </button>
  );
  return (
    <aside className="sidebar">
      <div className="brand">
        <div className="brand-name">Loomaris</div>
        <div className="brand-line">Loomaris X · Bangladesh Edition</div>
        <div className="brand-line">Orvanta OS {APP_VERSION} · build v3enc19</div>
      </div>
      <nav className="nav">
        {mainScreens.map((screen) => item(screen))}
        <div className="nav-sep" />
        {extraScreens.map((screen) => item(screen))}
        <div className="nav-sep" />
        {utilityScreens.map((screen) => item(screen))}
      </nav>
      <div className="meter">
        <div className="meter-head">
          <span>Setup status</span>
          <span className="meter-pct">{status.pct}%</span>
        </div>
        <div className="meter-bar">
          <div className="meter-fill" style={{ width: `${status.pct}%` }} />
        </div>
        {status.pct === 100 ? (
          <div className="meter-step">Done ✓</div>
        ) : (
          status.steps.map((step) => (
            <div key={step.label} className="meter-step">
              {step.done ? "✓" : "○"} {step.label}
            </div>
          ))
        )}
      </div>
    </aside>
  );
}
