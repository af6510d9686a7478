import { afterEach, describe, expect, it } from "vitest";
import { joinActor } from "./client";
import * as labApi from "./lab";
import * as marketingApi from "./marketing";
import * as peopleApi from "./people";
import * as rfqApi from "./rfq";
import * as salesApi from "./sales";

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
});

// Each request as "METHOD path body", the body as sent.
async function sent(call: () => Promise<unknown>): Promise<string> {
  let line = "";
  globalThis.fetch = (async (url: string, init: RequestInit) => {
    line = `${init.method} ${url} ${String(init.body)}`;
    return new Response("{}", { status: 200 });
  }) as typeof fetch;
  await call();
  return line;
}

describe("the acting user joins the request in one place", () => {
  it.each([
    [
      "a bodiless change with an actor",
      () => salesApi.confirmSalesOrder(9, 3),
      'POST /api/v1/sales/orders/9/confirm {"actor_id":3}',
    ],
    [
      "a bodiless change with nobody acting",
      () => salesApi.confirmSalesOrder(9, null),
      "POST /api/v1/sales/orders/9/confirm {}",
    ],
    [
      "a body, actor_id last",
      () => rfqApi.sendRfq(4, { recipient_ids: [1, 2] }, 3),
      'POST /api/v1/rfq-packets/4/send {"recipient_ids":[1,2],"actor_id":3}',
    ],
    [
      "a body with nobody acting",
      () => rfqApi.sendRfq(4, { recipient_ids: [1] }, null),
      'POST /api/v1/rfq-packets/4/send {"recipient_ids":[1]}',
    ],
    [
      "a tech pack made by hand",
      () => labApi.createTechPack(12, { source: "human" }, 3),
      'POST /api/v1/styles/12/tech-pack {"source":"human","actor_id":3}',
    ],
    [
      "a removal",
      () => marketingApi.deleteMarketingChannel(2, 5),
      'DELETE /api/v1/marketing/channels/2 {"actor_id":5}',
    ],
    [
      "the pay-grant route, which reads actor_id always",
      () => peopleApi.setTeamPayVisibility(7, true, null),
      'PUT /api/v1/team/pay-grants/7 {"actor_id":null,"visible":true}',
    ],
    [
      "a route that takes no actor",
      () => peopleApi.sessionChangePassword({ new_password: "s3cret-pass" }),
      'POST /api/v1/session/change-password {"new_password":"s3cret-pass"}',
    ],
  ])("%s", async (_what, call, line) => {
    expect(await sent(call)).toBe(line);
  });

  it("joins actor_id once and leaves the caller's body as it was", () => {
    const body = { title: "Block prints", actor_id: 2 };
    expect(JSON.stringify(joinActor(body, 4))).toBe('{"title":"Block prints","actor_id":4}');
    const plain = { title: "Block prints" };
    expect(joinActor(plain, 4)).toEqual({ title: "Block prints", actor_id: 4 });
    expect(plain).toEqual({ title: "Block prints" });
  });
});
