// The Marketing screen's main path in WebKitGTK: a campaign for the Lab's
// style, a copy typed (Approve waits for the save), saved, approved by the
// CEO and marked posted, read back from the database.
import { execFileSync } from "node:child_process";

// `tools` are webkit.mjs's own: its step runner and the driver's helpers.
export async function webkitMarketing({ step, click, pressButton, find, type, script, setValue, waitForText, shot, database }) {
  const disabled = (label, within) =>
    script(
      `return [...document.querySelector(arguments[1]).querySelectorAll("button")].find((b) => b.textContent === arguments[0]).disabled;`,
      [label, within],
    );
  const sqlite = (sql) => execFileSync("sqlite3", [database, sql], { encoding: "utf8" }).trim();
  const fb = '.copy-card[data-channel="fb"]';

  await step("a campaign's copy saved, approved by the CEO and marked posted in WebKitGTK", async () => {
    const users = await script(`return fetch("/api/v1/users").then((r) => r.json());`);
    const ceo = users.users.find((user) => user.role === "CEO");
    await click('.nav-item[data-screen="marketing"]');
    await waitForText("Publication is a hard gate: nothing is marked posted without approval.");
    // The users are read after the screen opens; the picker comes with them.
    await find("#acting-user");
    await setValue("#acting-user", String(ceo.id));
    await type('input[placeholder="Additional info — e.g. 10% launch offer, order by Friday…"]', "10% launch offer");
    await pressButton("New campaign");
    await waitForText("Campaign created.");
    await waitForText("Eid Panjabi (EP-01) · Eid 2027");
    await type(`${fb} textarea`, "Eid drop is here.");
    if (!(await disabled("Approve", fb))) throw new Error("Approve is on while the words are unsaved");
    await waitForText("Save the copy first — Approve signs off the saved text.");
    await pressButton("Save copy", fb);
    await waitForText("Facebook Ad / Post copy saved.");
    await pressButton("Approve", fb);
    await waitForText("Facebook Ad / Post copy approved.");
    await pressButton("Mark as posted", fb);
    await waitForText("Marked posted on Facebook Ad / Post — recorded with your name and the time.");
    await waitForText("Facebook Ad / Post — marked posted ");
    const stored = sqlite(
      "SELECT c.text, c.status, c.approved_by_user_id, c.posted_by_user_id FROM marketing_copies c " +
        "JOIN marketing_channels ch ON ch.id = c.channel_id WHERE ch.key = 'fb'",
    );
    if (stored !== `Eid drop is here.|approved|${ceo.id}|${ceo.id}`) throw new Error(`the copy is stored as ${stored}`);
    await script(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" });`, [fb]);
    await shot("marketing");
  });
}
