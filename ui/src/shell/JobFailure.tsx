import { attemptsOf, errorText, resultError } from "./designJobs";
import type { Job } from "../api/replies";

// Why a job failed: the engine's text, and that its retries ran out.
export function JobFailure({ job }: { job: Job }) {
  const error = resultError(job);
  const attempts = attemptsOf(job);
  return (
    <>
      <p className="error">
        {error ? errorText(error) : "The job failed without a recorded reason."}
      </p>
      {attempts !== null && <p className="hint">Stopped retrying after {attempts} attempts.</p>}
    </>
  );
}
