// What a number box shows is what is stored, in Debian's Chromium against
// loomaris-devserver. A box whose text the browser cannot read ("48e", "-",
// "1e+": Chromium reports "" with validity.badInput) stops its section's save
// as "{label} is not a number" on the Lab's pieces per carton, audit minimum,
// colour count, operation number, net weight and AQL major, on the team's
// designs and on a sales size; nothing is sent and the stored value, read
// back through the API, stays. A number the whole-number reader refuses
// (Designs "1e3", a sales size M "1e3" beside S 2) or a count below zero stops
// the save in the field's words, never sent as 0 nor left out; so does a
// size chart's ratio. A planner share that is none refuses the mix before
// any share is sent.
//
//   node numberboxes.mjs --devserver PATH --ui UI_DIR --screenshots DIR
import path from "node:path";
import {
  assert,
  flowTools,
  fullShot,
  openFlow,
  stepRunner,
} from "./harness.mjs";

const { workspace, base, shots, page, pageErrors, close } =
  await openFlow("numberboxes");
const { made, season, text, visible, button, sidebar } = flowTools(
  page,
  workspace,
);
const { step, finish } = stepRunner(() =>
  fullShot(page, path.join(shots, "numberboxes-failed.png")),
);

// Every write the page sends, by method and path.
const writes = [];
page.on("request", (request) => {
  if (request.method() !== "GET")
    writes.push(`${request.method()} ${new URL(request.url()).pathname}`);
});
// The texts Chromium cannot read as a number.
const UNREADABLE = ["48e", "-", "1e+"];
// Types `typed` into the box key by key (a number box takes no fill of a
// text that is no number). "-" goes into the emptied box, where the value
// the browser reports stays "" throughout.
async function typeInto(box, typed) {
  if (typed === "-") await box.fill("");
  else await box.selectText();
  await box.pressSequentially(typed);
  const state = await box.evaluate((input) => [
    input.value,
    input.validity.badInput,
  ]);
  assert(
    state[0] === "" && state[1] === true,
    `${typed}: the browser read the box as ${JSON.stringify(state)}`,
  );
}
// A save that is refused: its words shown, nothing sent, the stored value kept.
async function refused(save, words, stored, expected, what) {
  const before = writes.length;
  await save();
  await visible(text(words));
  assert(
    writes.length === before,
    `${what}: sent ${writes.slice(before).join(", ")}`,
  );
  const now = await stored();
  assert(
    JSON.stringify(now) === JSON.stringify(expected),
    `${what}: stored ${JSON.stringify(now)}`,
  );
}

let packId = 0;
let seasonId = 0;
let styleId = 0;
const pack = () => made("GET", `/tech-packs/${packId}`);

try {
  await step(
    "a pack with counts, weights and levels stored, open in the Lab",
    async () => {
      await page.goto(base);
      seasonId = await season();
      styleId = (
        await made("POST", "/styles", {
          season_id: seasonId,
          code: "EP-01",
          name: "Eid Panjabi",
          target_price: 2500,
        })
      ).id;
      packId = (
        await made("POST", `/styles/${styleId}/tech-pack`, {
          source: "human",
          size_set: ["S", "M", "L"],
        })
      ).id;
      await made("PUT", `/tech-packs/${packId}/details`, {
        pcs_per_carton: 48,
        measurement_audit_min_pcs: 48,
        net_weight_value: 0.3,
        aql_major: 2.5,
      });
      await made("PUT", `/tech-packs/${packId}/artwork`, {
        artwork: [
          {
            technique: "Screen print",
            motif_name: "Logo",
            colour_count: 48,
            size_unit: "in",
            same_all_sizes: true,
            sort_order: 0,
          },
        ],
      });
      await made("PUT", `/tech-packs/${packId}/construction`, {
        construction: [
          {
            op_no: 48,
            operation: "Hem",
            seam_allowance_unit: "in",
            critical: false,
            sort_order: 0,
          },
        ],
      });
      await page.reload();
      await sidebar("Tech Pack Lab").click();
      await page
        .getByTestId("pack-row")
        .getByRole("button", { name: "Open in editor" })
        .click();
      await visible(page.locator("#tpEditor"));
      await button("Show sections").click();
      await visible(page.locator("#lab-s8"));
    },
  );

  // The Lab's boxes: the box, its section's save, the label its refusal
  // names, and the stored value read back.
  const s6 = () => page.locator("#lab-s6");
  const s7 = () => page.locator("#lab-s7");
  const s8 = () => page.locator("#lab-s8");
  const saveIn = (section, name) => () =>
    section().getByRole("button", { name, exact: true }).click();
  const labBoxes = [
    {
      box: () => s7().getByTestId("care-form").getByLabel("Pieces per carton"),
      save: saveIn(s7, "Save care & packaging"),
      label: "Pieces per carton",
      stored: async () => (await pack()).details.pcs_per_carton,
      value: 48,
    },
    {
      box: () => s7().getByLabel("Net weight"),
      save: saveIn(s7, "Save care & packaging"),
      label: "Net weight",
      stored: async () => (await pack()).details.net_weight_value,
      value: 0.3,
    },
    {
      box: () =>
        s7().getByTestId("artwork-row").first().getByLabel("Colour count"),
      save: saveIn(s7, "Save artwork"),
      label: "Colour count of Logo",
      stored: async () => (await pack()).artwork[0].colour_count,
      value: 48,
    },
    {
      box: () =>
        s6().locator("tbody tr").first().locator("td").first().locator("input"),
      save: saveIn(s6, "Save section"),
      label: "Operation number of Hem",
      stored: async () => (await pack()).construction.map((op) => op.op_no),
      value: [48],
    },
    {
      box: () => s8().getByLabel("Measurement audit — min pieces"),
      save: saveIn(s8, "Save AQL & audit"),
      label: "Measurement audit — min pieces",
      stored: async () => (await pack()).details.measurement_audit_min_pcs,
      value: 48,
    },
    {
      box: () => s8().getByLabel("AQL major"),
      save: saveIn(s8, "Save AQL & audit"),
      label: "AQL major",
      stored: async () => (await pack()).details.aql_major,
      value: 2.5,
    },
  ];

  await step("the stored values show in their boxes", async () => {
    for (const { box, stored, value, label } of labBoxes) {
      assert(
        JSON.stringify(await stored()) === JSON.stringify(value),
        `${label}: stored ${JSON.stringify(await stored())}`,
      );
      const shown = await box().inputValue();
      assert(shown === String(value), `${label} shows ${shown}`);
    }
  });

  await step(
    "a text the browser cannot read stops each Lab box's save, the stored value kept",
    async () => {
      for (const { box, save, label, stored, value } of labBoxes)
        for (const typed of UNREADABLE) {
          await typeInto(box(), typed);
          await refused(
            save,
            `⚠ ${label} is not a number`,
            stored,
            value,
            `${label} ${typed}`,
          );
          await box().fill(String(value));
        }
      await fullShot(page, path.join(shots, "numberboxes-01-lab-unread.png"));
    },
  );

  await step(
    "a count below zero stops its Lab save in the field's words, the stored value kept",
    async () => {
      for (const { box, save, label, stored, value } of labBoxes.filter(
        (entry) => Number.isInteger(entry.value) || Array.isArray(entry.value),
      )) {
        await box().fill("-3");
        await refused(
          save,
          `⚠ ${label} cannot be negative: -3`,
          stored,
          value,
          `${label} -3`,
        );
        await box().fill(String(value));
      }
      // What was typed stays in its box and saves as typed.
      const pieces = labBoxes[0];
      await pieces.box().fill("24");
      await pieces.save();
      await visible(s7().getByText("Saved ✓").first());
      assert(
        (await pieces.stored()) === 24,
        `pieces per carton stored as ${await pieces.stored()}`,
      );
    },
  );

  await step(
    "Team & Hiring: Designs that are no count add nobody; a count adds the person with it",
    async () => {
      // The boxes typed back to their stored numbers still count as edits.
      await sidebar("Team & Hiring").click();
      await button("Leave without saving").click();
      await page.getByLabel("Band name").fill("B1");
      await page.getByLabel("Monthly figure").fill("25000");
      await button("Add band").click();
      await visible(text("Salary band added ✓"));
      await page.getByLabel("Name", { exact: true }).fill("Rina Akter");
      await page.getByLabel("Designation").fill("Designer");
      await page.getByLabel("Salary band").selectOption("B1");
      const designs = page.getByLabel("Designs", { exact: true });
      const members = async () =>
        (await made("GET", "/team/members")).members.map(
          (member) => member.designs_count,
        );
      const add = () => button("Add person").click();
      for (const typed of UNREADABLE) {
        await typeInto(designs, typed);
        await refused(
          add,
          "Designs is not a number",
          members,
          [],
          `Designs ${typed}`,
        );
      }
      for (const [typed, words] of [
        ["1e3", "Designs is not a number: 1e3"],
        ["-2", "Designs cannot be negative: -2"],
      ]) {
        await designs.fill(typed);
        await refused(add, words, members, [], `Designs ${typed}`);
        assert(
          (await designs.inputValue()) === typed,
          `the form lost Designs ${typed}`,
        );
      }
      await designs.fill("7");
      await add();
      await visible(text("Added to the roster ✓"));
      assert(
        JSON.stringify(await members()) === "[7]",
        `designs stored: ${JSON.stringify(await members())}`,
      );
    },
  );

  await step(
    "Orders & Sales: a size that is no count, or below zero, records no order",
    async () => {
      for (const size_label of ["S", "M"])
        await made("POST", "/stock/grn", {
          season_id: seasonId,
          style_id: styleId,
          colourway: "Sand",
          size_label,
          qty: 10,
        });
      await sidebar("Orders & Sales").click();
      await page.getByLabel("Customer name").fill("Rina");
      await button("Add a line").click();
      await page.getByLabel("Colourway").fill("Sand");
      const m = page.getByLabel("M (10 in stock)");
      await page.getByLabel("S (10 in stock)").fill("2");
      const orders = async () =>
        (await made("GET", `/sales/orders?season_id=${seasonId}`)).sales_orders
          .length;
      const record = () => button("Record order").click();
      for (const typed of UNREADABLE) {
        await typeInto(m, typed);
        await refused(
          record,
          "M on line 1 is not a number",
          orders,
          0,
          `M ${typed}`,
        );
      }
      for (const [typed, words] of [
        ["1e3", "M on line 1 is not a number: 1e3"],
        ["-3", "M on line 1 cannot be negative: -3"],
      ]) {
        await m.fill(typed);
        await refused(record, words, orders, 0, `M ${typed}`);
      }
      await m.fill("3");
      await record();
      await visible(text("Order recorded"));
      const [order] = (await made("GET", `/sales/orders?season_id=${seasonId}`))
        .sales_orders;
      const view = await made("GET", `/sales/orders/${order.id}`);
      const sizes = view.sales_order.lines
        .flatMap((line) =>
          line.sizes.map((size) => `${size.size_label}:${size.qty}`),
        )
        .sort();
      assert(
        sizes.join(",") === "M:3,S:2",
        `order sizes stored: ${sizes.join(",")}`,
      );
      await fullShot(page, path.join(shots, "numberboxes-02-sales.png"));
    },
  );

  await step("Size Charts: a ratio that is no count saves no version, the stored ratio kept", async () => {
    const chart = await made("POST", "/size-charts", { name: "Men's shirt", unit: "in", sizes: ["S", "M"], poms: [], ratios: { S: 48, M: 2 } });
    const stored = async () => {
      const { ratios, version } = (await made("GET", "/size-charts")).size_charts.find((one) => one.id === chart.id);
      return [ratios, version];
    };
    // The core keeps the ratios with their keys sorted.
    const kept = [{ M: 2, S: 48 }, 1];
    await sidebar("Size Charts").click();
    await page.locator(".chart-row", { hasText: "Men's shirt" }).click();
    const ratio = page.getByLabel("Ratio S");
    assert((await ratio.inputValue()) === "48", `the ratio shows ${await ratio.inputValue()}`);
    const save = () => button("Save as version 2").click();
    for (const typed of UNREADABLE) {
      await typeInto(ratio, typed);
      await refused(save, "Ratio S is not a number", stored, kept, `ratio ${typed}`);
    }
    await ratio.fill("-3");
    await refused(save, "Ratio S cannot be negative: -3", stored, kept, "ratio -3");
    await ratio.fill("24");
    await save();
    await visible(text("is now version 2"));
    assert(JSON.stringify(await stored()) === JSON.stringify([{ M: 2, S: 24 }, 2]), `stored ${JSON.stringify(await stored())}`);
  });

  await step("Season Planner: a share that is no share stores none of the mix, those above it included", async () => {
    for (const [name, share_pct] of [["Men's", 60], ["Women's", 30], ["Kids", 10]]) {
      const { id } = await made("POST", "/categories", { name });
      await made("PUT", `/categories/${id}`, { share_pct });
    }
    const shares = async () =>
      (await made("GET", "/categories")).categories.map((category) => `${category.name}:${category.share_pct}`).join(",");
    const kept = "Men's:60,Women's:30,Kids:10";
    await sidebar("Season Planner").click();
    const shareOf = (name) => page.getByLabel(`Share for ${name}`);
    await visible(shareOf("Men's"));
    const save = () => button("Save mix").click();
    await shareOf("Men's").fill("70");
    for (const typed of UNREADABLE) {
      await typeInto(shareOf("Kids"), typed);
      await refused(save, "Share for Kids must be between 0 and 100.", shares, kept, `Kids ${typed}`);
    }
    await shareOf("Kids").fill("150");
    await refused(save, "Share for Kids must be between 0 and 100.", shares, kept, "Kids 150");
    await shareOf("Kids").fill("0");
    await save();
    await visible(text("Mix saved — pieces re-allocated exactly."));
    assert((await shares()) === "Men's:70,Women's:30,Kids:0", `shares stored: ${await shares()}`);
  });

  await step("the page raised no error", async () => {
    assert(pageErrors.length === 0, pageErrors.join("\n"));
  });
} finally {
  await close();
}
process.exit(finish());
