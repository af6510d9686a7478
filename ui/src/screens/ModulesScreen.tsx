// The switchable modules with their state and the one switch each.
import * as peopleApi from "../api/people";
import { useEffect, useState } from "react";
import type { ModuleEntry } from "../api/replies";
import { attempt, isRetryable } from "../shell/request";
import { AnswerLine } from "../shell/screenAction";
import { listOf } from "../shell/seasons";
import { useSession } from "../shell/session";
import { readStoredActorId } from "../shell/storage";
import { moduleName } from "./moduleNames";

export function ModulesScreen() {
  const { state } = useSession();
  const [modules, setModules] = useState<ModuleEntry[]>([]);
  const [status, setStatus] = useState("");
  // The switch to send again when the workspace was busy; cleared with the status.
  const [retry, setRetry] = useState<(() => void) | null>(null);
  const [answered, setAnswered] = useState(0);
  const [running, setRunning] = useState<Record<string, boolean>>({});

  useEffect(() => {
    void attempt(() => peopleApi.modules()).then((read) => {
      if (read.ok) setModules(listOf(read.value, "modules"));
      else setStatus(read.message || "Could not read the module list.");
    });
  }, []);

  // While one card's switch runs, the other cards' buttons stay usable.
  const toggle = async (module: ModuleEntry, off: boolean) => {
    setStatus("");
    setRetry(null);
    setRunning((current) => ({ ...current, [module.key]: true }));
    const actor = state?.user?.id ?? readStoredActorId();
    const toggled = await attempt(() => peopleApi.toggleModule(module.key, { off }, actor));
    if (toggled.ok) setModules(listOf(toggled.value, "modules"));
    else {
      setStatus(toggled.message || "That change did not go through.");
      setAnswered((count) => count + 1);
      if (isRetryable(toggled.failure)) setRetry(() => () => void toggle(module, off));
    }
    setRunning((current) => ({ ...current, [module.key]: false }));
  };

  return (
    <div>
      <div className="page-head">
        <h2>Modules</h2>
        <p>Loomaris is built from modules. The design and tech-pack tools are built in.</p>
      </div>
      <AnswerLine
        text={status}
        className="status-line"
        role="status"
        answered={answered}
        retry={retry}
        busy={Object.values(running).some(Boolean)}
      />
      <h3 className="section-title">Add-on modules</h3>
      <div className="grid">
        {modules.map((module) => {
          const active = module.state === "active";
          return (
            <div className="card module-card" key={module.key} data-module={module.key}>
              <div className="module-head">
                <b>{moduleName(module.key)}</b>
                <span className={`chip${active ? " ok" : " warn"}`}>
                  {active ? "Active" : "Switched off"}
                </span>
              </div>
              {active ? (
                <>
                  <p>On your account — its screens save and run as normal.</p>
                  <button
                    className="btn small"
                    disabled={running[module.key] === true}
                    onClick={() => void toggle(module, true)}
                  >
                    Turn off
                  </button>
                </>
              ) : (
                <>
                  <p>
                    You own this module but switched it off. Its data is kept — turning it back on
                    restores everything as it was.
                  </p>
                  <button
                    className="btn small olive"
                    disabled={running[module.key] === true}
                    onClick={() => void toggle(module, false)}
                  >
                    Turn on
                  </button>
                </>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
