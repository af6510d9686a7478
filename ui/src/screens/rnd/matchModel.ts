// The swatch match history's words: a request's state tag, its engine error,
// and each ranked result's name and score.
import type { MatchRequest, MatchResult, Swatch } from "../../api/rndReview";

export function matchStateTag(state: string | null): string {
  if (state === "done") return "MATCHED";
  if (state === "failed") return "NO RESULT";
  if (state === "running") return "RUNNING";
  return "QUEUED";
}

// A failed request's error as code and message; a bare text from the engine
// is its message under the core's own code.
export function matchError(
  error: MatchRequest["gen_error"],
): { code: string; message: string } | null {
  if (error === null || error === undefined) return null;
  if (typeof error === "string") return { code: "engine_error", message: error };
  const code = typeof error.code === "string" && error.code !== "" ? error.code : "engine_error";
  const message = typeof error.message === "string" ? error.message : "";
  return { code, message };
}

export function resultName(result: MatchResult): string {
  return result.asset?.original_name || result.asset?.path || `Asset #${result.asset_id}`;
}

// " — score 0.80" for a numeric score; nothing for anything else.
export function scoreText(score: unknown): string {
  return typeof score === "number" && Number.isFinite(score) ? ` — score ${score.toFixed(2)}` : "";
}

export function swatchChoiceLabel(swatch: Swatch): string {
  return `${swatch.label} — ${swatch.asset.original_name || swatch.asset.path}`;
}

export function requestLabel(request: MatchRequest): string {
  return request.swatch?.label || `Swatch #${request.swatch_asset_id}`;
}
