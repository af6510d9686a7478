// Social media's main path in WebKitGTK: a day of the workspace's own added in
// a year the test picks (the calendar moves there, whatever today is), its
// post written, saved (Approve waits for the save), approved by the CEO,
// scheduled and marked posted, each move read back from the core.
const DAY = "Brand Anniversary";
const YEAR = 2031;

export async function webkitSocial({ step, script, click, type, setValue, waitForText, shot, sleep }) {
  // Each move's status shows before the calendar is read again: the next
  // control is waited for.
  const until = async (what, check) => {
    const deadline = Date.now() + 30000;
    while (!(await check())) {
      if (Date.now() > deadline) throw new Error(`never: ${what}`);
      await sleep(150);
    }
  };
  const exists = (css) => script(`return document.querySelector(arguments[0]) !== null;`, [css]);
  // The button of that label in the card of the day named, else anywhere on the page.
  const findButton = `const card = [...document.querySelectorAll(".day-card")]
      .find((c) => c.querySelector("h3")?.textContent === arguments[1]);
    const button = [...(card ?? document).querySelectorAll("button")].find((b) => b.textContent === arguments[0]);
    if (!button) throw new Error("no button " + arguments[0]);`;
  const press = (label, day = null) =>
    script(`${findButton} if (button.disabled) throw new Error(arguments[0] + " is off"); button.click();`, [label, day]);
  const isOff = (label, day) => script(`${findButton} return button.disabled;`, [label, day]);
  const post = () =>
    script(
      `return fetch("/api/v1/social/days?year=${YEAR}").then((r) => r.json())
         .then((c) => c.days.find((d) => d.name === arguments[0]).post);`,
      [DAY],
    );

  await step("a social post from draft to posted in WebKitGTK", async () => {
    const users = await script(`return fetch("/api/v1/users").then((r) => r.json());`);
    const ceo = users.users.find((user) => user.role === "CEO");
    await click('.nav-item[data-screen="social-media"]');
    await waitForText("Social Media — the year, planned");
    // The users are read after the screen opens; the picker comes with them.
    await until("the acting-user picker shows", () => exists("#acting-user"));
    await setValue("#acting-user", String(ceo.id));
    await type('input[aria-label="Day name"]', DAY);
    await setValue('input[aria-label="Date"]', `${YEAR}-06-20`);
    await press("✦ Create day & add to calendar");
    await waitForText("Day added to the calendar.");
    await waitForText(`${YEAR + 1} →`);

    const words = `textarea[aria-label="Post text for ${DAY}"]`;
    await type(words, "Ten years");
    await press("Save draft", DAY);
    await waitForText(`Saved the ${DAY} post.`);
    await until("the draft is saved", async () => (await post())?.status === "draft");
    await type(words, " of thank-yous");
    await waitForText("Save the draft first — Approve signs off the saved text.");
    if (!(await isOff("Approve", DAY))) throw new Error("Approve acts on words not saved");
    await press("Save draft", DAY);
    await until("Approve is on after the save", async () => !(await isOff("Approve", DAY)));
    await press("Approve", DAY);
    await waitForText(`${DAY} post approved.`);
    await until("the planned date shows", () => exists(`input[aria-label="Date you plan to post ${DAY}"]`));
    await setValue(`input[aria-label="Date you plan to post ${DAY}"]`, `${YEAR}-06-01`);
    await press("Schedule", DAY);
    await waitForText(`Scheduled for ${YEAR}-06-01. The app will remind you on the day.`);
    await waitForText(`Planned for ${YEAR}-06-01`);
    await press("Mark as posted", DAY);
    await waitForText("Marked posted — recorded as posted by you, on the platform.");
    const stored = await post();
    if (stored.status !== "posted" || stored.text !== "Ten years of thank-yous" || stored.approved_by_user_id !== ceo.id) {
      throw new Error(`the post is ${JSON.stringify(stored)}`);
    }
    await shot("social");
  });
}
