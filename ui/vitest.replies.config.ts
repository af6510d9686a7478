// The reply-type check of the client modules against the core (see
// src/api/replyTypes.check.ts); it needs the request driver, so ui-vitest
// leaves it out and the ui-reply-types test runs it.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/api/replyTypes.check.ts"],
    environment: "node",
    testTimeout: 120_000,
  },
});
