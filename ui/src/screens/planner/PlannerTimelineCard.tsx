// The chosen season's launch timeline, back-tracked from its showroom date.
import type { Plan } from "../../api/replies";

export function PlannerTimelineCard({ plan }: { plan: Plan }) {
  return (
    <div className="card">
      <h3>Season timeline</h3>
      {plan.timeline.length > 0 ? (
        <>
          <div className="timeline">
            {plan.timeline.map((entry) => (
              <div key={entry.key} className="timeline-row">
                <span>{entry.label}</span>
                <span>{entry.date ?? "Set by each order when it is placed"}</span>
              </div>
            ))}
          </div>
          {plan.social_start_date && (
            <p className="hint">
              Social posting starts {plan.social_start_date} — showroom minus 14 days, the same hint
              Marketing plans campaigns with.
            </p>
          )}
          <p className="hint">
            Back-tracked from the showroom date with the same TNA offsets Production plans every
            order with.
          </p>
        </>
      ) : (
        <p className="hint">
          Set the showroom date above and the timeline back-tracks itself from it — fabric in,
          cutting, sewing, finishing, QC and packing, on Production's TNA offsets.
        </p>
      )}
    </div>
  );
}
