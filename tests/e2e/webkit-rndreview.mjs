// The R&D Lab's main road in WebKitGTK: a season of its own with a style
// received and sold through the core, reviewed, its carry-over decision
// saved and the style carried into the next season.
export async function rndReviewSteps({ step, script, click, pressButton, waitForText, shot }) {
  await step("a season reviewed and a style carried over in WebKitGTK", async () => {
    const seeded = await script(
      `return (async () => {
       const api = (method, route, body) => fetch("/api/v1" + route, { method, headers: { "Content-Type": "application/json" },
         body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());
       const reviewed = await api("POST", "/seasons", { name: "Review 2029", kind: "festive", showroom_date: "2029-01-10" });
       const next = await api("POST", "/seasons", { name: "Next 2030", kind: "festive", showroom_date: "2030-01-10" });
       const style = await api("POST", "/styles", { season_id: reviewed.id, code: "RV-09", name: "Review Panjabi", target_price: 2000 });
       await api("POST", "/stock/grn", { season_id: reviewed.id, style_id: style.id, colourway: "Ink", size_label: "M", qty: 5 });
       const order = (await api("POST", "/sales/orders", { customer_name: "Mita", channel: "facebook", pay_state: "cod_due",
         lines: [{ style_id: style.id, colourway: "Ink", unit_price_minor: 200000, sizes: [{ size_label: "M", qty: 4 }] }] })).sales_order;
       for (const move of ["confirm", "ship", "deliver"]) await api("POST", "/sales/orders/" + order.id + "/" + move, {});
       return { reviewed: reviewed.id, next: next.id };
       })();`,
    );
    // Opened afresh, the screen reads the seasons just made.
    await click('.nav-item[data-screen="dashboard"]');
    await click('.nav-item[data-screen="rnd-lab"]');
    await script(`[...document.querySelectorAll("[role=tab], button")].find((b) => b.textContent === "Season review").click();`);
    await click(`select[aria-label="Season under review"] option[value="${seeded.reviewed}"]`);
    await waitForText("Review 2029 — totals");
    await waitForText("Received 5 · Sold 4 · On hand 1 · Revenue 8,000.00 BDT");
    await click(`select[aria-label="Decision for RV-09"] option[value="carry_over"]`);
    await click(`select[aria-label="Target season"] option[value="${seeded.next}"]`);
    await pressButton("Save decision", '.style-review[data-style="RV-09"]');
    await waitForText("Decision saved for RV-09.");
    await waitForText("1 of 1 styles decided");
    await pressButton("Carry into Next 2030", '.style-review[data-style="RV-09"]');
    await waitForText("RV-09 created in Next 2030 — Studio, the Tech Pack Lab and Costing pick it up from there.");
    await waitForText("Carried — RV-09 sits in Next 2030.");
    const carried = await script(
      `return fetch("/api/v1/styles?season=" + arguments[0]).then((r) => r.json()).then((reply) => (reply.styles ?? reply).map((s) => s.code));`,
      [seeded.next],
    );
    if (JSON.stringify(carried) !== JSON.stringify(["RV-09"])) throw new Error(`the next season holds ${JSON.stringify(carried)}`);
    await shot("rnd-review");
  });
}
