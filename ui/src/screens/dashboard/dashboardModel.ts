// The dashboard's texts, apart from React: the category mix, the due posts
// and the season card. Every figure is read; the dashboard changes nothing.
import type { DuePost } from "../../api/approvals";
import type { Category, SeasonRecord } from "../../api/replies";
import { showroomOf } from "../../shell/seasons";

// "Men's 40% · Women's 40% · Kids 20%": top-level categories still in use.
export function categoryMix(categories: Category[]): string {
  return categories
    .filter((category) => (category.parent_id ?? null) === null && !category.archived)
    .map((category) => `${category.name} ${category.share_pct}%`)
    .join(" · ");
}

// The mix card's figure: the stored categories, else "—" (a mix typed in
// onboarding that was never stored is not the workspace's).
export function mixFigure(categories: string): string {
  return categories !== "" ? categories : "—";
}

export function duePostsText(posts: DuePost[]): string {
  const entries = posts.map(
    (post) =>
      `${post.day_name} — scheduled ${post.scheduled_for.slice(0, 10)}${post.due === "overdue" ? " (overdue)" : ""}`,
  );
  return `${entries.join("; ")}. Post each one on the platform, then mark it posted.`;
}

// The first active season of the list, not the header's choice.
export function activeSeasonOf(seasons: SeasonRecord[]): SeasonRecord | null {
  return seasons.find((season) => season.status === "active") ?? null;
}

export function seasonSentence(season: SeasonRecord | null): string {
  if (season === null) return "Create a season to start";
  return `Showroom ${showroomOf(season) ?? "date not set"}`;
}
