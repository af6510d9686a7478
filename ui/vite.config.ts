/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The program's one version number is the root CMakeLists.txt's
// `project(loomaris VERSION x.y.z …)`; the interface shows and sends the same.
function projectVersion(): string {
  const file = fileURLToPath(new URL("../CMakeLists.txt", import.meta.url));
  const match = /^\s*project\s*\(\s*loomaris\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]/im.exec(
    readFileSync(file, "utf8"),
  );
  if (!match)
    throw new Error(
      `${file} has no "project(loomaris VERSION x.y.z ...)" line: the interface takes its version from it`,
    );
  return match[1];
}

// The development server proxies the request API to loomaris-devserver, which
// refuses a foreign Origin: the proxied request is given the server's own.
const devserver = process.env.LOOMARIS_DEVSERVER ?? "http://127.0.0.1:5180";

export default defineConfig({
  plugins: [react()],
  define: {
    __APP_VERSION__: JSON.stringify(projectVersion()),
  },
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
  },
  server: {
    port: 5173,
    strictPort: true,
    host: "127.0.0.1",
    proxy: {
      "/api": {
        target: devserver,
        changeOrigin: true,
        configure: (proxy) => {
          proxy.on("proxyReq", (request) => {
            if (request.getHeader("origin")) request.setHeader("origin", devserver);
          });
        },
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
