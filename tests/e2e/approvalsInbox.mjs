// A filled approvals inbox, made through the core's own routes, for the
// Chromium and the WebKitGTK flows of the CEO Approvals screen. `made(method,
// route, body)` answers a successful request's body and throws on a refusal.
//
// The inbox holds, oldest change first: two copies of one campaign (the
// first with markup in its words), two draft posts (the first with an idea,
// a platform and markup), a post scheduled for today, and a pack awaiting its
// approval, so the Lab's family counts one.

export const MARKUP = "<b>bold</b><img src=x onerror=alert(1)>";
export const STYLE = "Eid Panjabi";
export const COPY_TEXT = `${MARKUP} Eid Panjabi in cotton.\nIn the showroom from the 20th.`;
export const SECOND_COPY_TEXT = "Soft cotton for the Eid morning.";
export const POST_TEXT = `${MARKUP} Eid greetings.\nFrom all of us.`;
export const SECOND_POST_TEXT = "Eid Mubarak — the new line is in.";
const DUE_TEXT = "The showroom opens today.";

export async function fillInbox(made) {
  // The workspace's CEO, made when the flow has none yet.
  const ceo =
    (await made("GET", "/users")).users.find((user) => user.role === "CEO") ??
    (await made("POST", "/users", { username: "nadia", role: "CEO", password: "ceo-password-1", must_change: false }));
  const acting = { actor_id: ceo.id };
  const marketer = await made("POST", "/users", {
    username: "mira",
    role: "Marketer",
    password: "marketer-pass-1",
    must_change: false,
    ...acting,
  });
  const season = await made("POST", "/seasons", { name: "Eid 2027", kind: "festive", showroom_date: "2027-01-20" });
  const style = await made("POST", "/styles", { season_id: season.id, code: "EP-01", name: STYLE });
  const packed = await made("POST", "/styles", { season_id: season.id, code: "EK-02", name: "Eid Kurta" });
  await made("POST", `/styles/${packed.id}/tech-pack`, { source: "human", size_set: ["S", "M", "L"] });

  const view = await made("POST", "/marketing/campaigns", { season_id: season.id, style_id: style.id, name: "Eid launch", ...acting });
  const campaignId = view.campaign.id;
  const copy = (key, text) => made("PUT", `/marketing/campaigns/${campaignId}/copies/${key}`, { text, ...acting });
  await copy("fb", COPY_TEXT);
  await copy("ig", SECOND_COPY_TEXT);

  const calendar = await made("GET", "/social/days");
  const year = calendar.year;
  const [first, second, due] = calendar.days;
  const postOf = (day, body) => made("PUT", `/social/posts/${day.id}`, { year, ...body, ...acting });
  await postOf(first, { idea: "Family at the table", text: POST_TEXT, platform_label: "Facebook" });
  await postOf(second, { text: SECOND_POST_TEXT });
  await postOf(due, { text: DUE_TEXT });
  await made("POST", `/social/posts/${due.id}/approve`, { year, ...acting });
  await made("POST", `/social/posts/${due.id}/schedule`, { year, scheduled_for: calendar.today, ...acting });

  return {
    ceoId: ceo.id,
    marketerId: marketer.id,
    seasonId: season.id,
    campaignId,
    year,
    today: calendar.today,
    days: { first, second, due },
  };
}
