// The open draft's validation: the blockers that stop a freeze and the warnings.
import type { ValidationReport } from "../../api/replies";
import { text } from "./labModel";
import { sectionTitle } from "./sectionTitles";

interface Issue {
  code?: string;
  section?: string;
  message?: string;
}

export function ReadinessPanel({ report }: { report?: ValidationReport }) {
  if (!report) return null;
  const blockers = (report.blockers ?? []) as Issue[];
  const warnings = (report.warnings ?? []) as Issue[];
  return (
    <div className="readiness" data-testid="readiness">
      <h4>
        Validation{" "}
        <span className="tag">
          {report.ready ? "✓ Ready to freeze" : `⛔ ${blockers.length} blocker(s) stop a freeze`}
        </span>
      </h4>
      {blockers.length === 0 && warnings.length === 0 && (
        <p className="hint">No blockers and no warnings on this draft.</p>
      )}
      {blockers.map((issue, i) => (
        <p key={`b${i}`} className="error">
          ⛔ <b>{sectionTitle(issue.section)}</b> — {text(issue.message)}
        </p>
      ))}
      {warnings.map((issue, i) => (
        <p key={`w${i}`}>
          ⚠ <b>{sectionTitle(issue.section)}</b> — {text(issue.message)}
        </p>
      ))}
    </div>
  );
}
