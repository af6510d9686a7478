// CEO Approvals in WebKitGTK: the inbox filled through the core, a copy
// approved, a post sent back with its note for the drafter (read back from
// the audit log with the sqlite3 shell), the due post recorded as posted,
// and the markup in the words shown as text.
import { execFileSync } from "node:child_process";
import { COPY_TEXT, STYLE, fillInbox } from "./approvalsInbox.mjs";

// A request of the request API sent from the page through `script`; its
// body once its status says it succeeded.
export function requestsFrom(script) {
  return async (method, route, body) => {
    const reply = await script(
      `return fetch("/api/v1" + arguments[1], { method: arguments[0], headers: { "Content-Type": "application/json" },
         body: arguments[2] === null ? undefined : JSON.stringify(arguments[2]) })
         .then(async (r) => ({ status: r.status, body: await r.json() }));`,
      [method, route, body ?? null],
    );
    if (reply.status >= 300) throw new Error(`${method} ${route}: ${reply.status} ${JSON.stringify(reply.body)}`);
    return reply.body;
  };
}

// `script(source, values)` runs in the page, `find(css)` waits for an element,
// `waitForText` for the page's text, `shot(name)` takes a picture, `database`
// is the workspace's.
export async function approvalsInWebKit({ step, click, find, script, waitForText, shot, database }) {
  const made = requestsFrom(script);
  const press = (css) => script(`document.querySelector(arguments[0]).click();`, [css]);

  await step("a copy approved, a post sent back with its note and a due post posted in WebKitGTK", async () => {
    const seeded = await fillInbox(made);
    const { first, due } = seeded.days;
    await click('.nav-item[data-screen="ceo-approvals"]');
    await waitForText("Marketing copies awaiting approval");
    await waitForText(COPY_TEXT.split("\n")[0]);
    const shown = await script(
      `return [document.querySelector('[data-testid="inbox-copy"] .approval-text').textContent,
               document.querySelectorAll(".approvals-screen img").length];`,
    );
    if (shown[0] !== COPY_TEXT || shown[1] !== 0) throw new Error(`the copy's words show as ${JSON.stringify(shown)}`);
    // The users are read beside the inbox; the picker comes with them.
    await find("#acting-user");
    await script(
      `const select = document.querySelector("#acting-user");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[0]);
       select.dispatchEvent(new Event("change", { bubbles: true }));`,
      [String(seeded.ceoId)],
    );
    await press('[data-testid="inbox-copy"] .btn.olive');
    await waitForText(`Approved the Facebook Ad / Post copy for ${STYLE}.`);

    await script(
      `const input = document.querySelector('[data-testid="inbox-post"] input');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[0]);
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
      [" Warmer, please. "],
    );
    await press('[data-testid="inbox-post"] .btn.ghost');
    await waitForText(`Sent the ${first.name} post back to draft.`);
    const note = execFileSync("sqlite3", [database, "SELECT json_extract(detail, '$.note') FROM audit_log WHERE action = 'social.post.reject'"], {
      encoding: "utf8",
    }).trim();
    if (note !== "Warmer, please.") throw new Error(`the audit log holds the note "${note}"`);

    await press('[data-testid="due-posts"] .btn.olive');
    await waitForText(`Marked the ${due.name} post as posted.`);
    const left = await script(`return document.querySelectorAll('[data-testid="due-posts"]').length;`);
    if (left !== 0) throw new Error("the due card stayed after the post was marked posted");
    await shot("approvals");
  });
}
