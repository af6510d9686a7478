// No module of the interface reaches itself again through its imports, and
// none reaches up a layer or into another screen. Type-only imports count
// too: a circle of them means a shared type sits in a module that should not
// own it (and ESLint's cycle rules pass over them); the lint walls in
// eslint.config.js say the same for the layers by specifier, this by file.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { afterAll, describe, expect, it } from "vitest";

const options: ts.CompilerOptions = {
  module: ts.ModuleKind.ESNext,
  moduleResolution: ts.ModuleResolutionKind.Bundler,
  jsx: ts.JsxEmit.ReactJSX,
};

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name))
    .filter((entry) => !entry.name.endsWith(".d.ts"))
    .map((entry) => path.join(entry.parentPath, entry.name))
    .sort();
}

// Each file's imports of other files under dir, resolved as the compiler does.
function importGraph(dir: string): Map<string, string[]> {
  const files = sourceFiles(dir);
  const inside = new Set(files);
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
    const targets = importedFiles
      .map(({ fileName }) => ts.resolveModuleName(fileName, file, options, ts.sys).resolvedModule)
      .map((resolved) => (resolved ? path.resolve(resolved.resolvedFileName) : ""))
      .filter((target) => inside.has(target));
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

// Every circle a depth-first walk closes, as "a → b → a" relative to dir.
function importCircles(dir: string): string[] {
  const graph = importGraph(dir);
  const done = new Set<string>();
  const walk: string[] = [];
  const circles: string[] = [];
  const visit = (file: string) => {
    const open = walk.indexOf(file);
    if (open >= 0) {
      const circle = [...walk.slice(open), file].map((f) => path.relative(dir, f));
      circles.push(circle.join(" → "));
      return;
    }
    if (done.has(file)) return;
    walk.push(file);
    for (const target of graph.get(file) ?? []) visit(target);
    walk.pop();
    done.add(file);
  };
  for (const file of graph.keys()) visit(file);
  return circles;
}

// The layers bottom first; main.tsx and the checks beside it stand outside.
const LAYERS = ["bridge", "api", "shell", "screens", "app"];

// A file's layer and, in screens/, its screen: the folder, or a capitalised
// top-level file; a lowercase top-level file (a helper, a test) is none.
function placeOf(file: string): { rank: number; screen: string | null; top: boolean } | null {
  const parts = file.split("/");
  const rank = LAYERS.indexOf(parts[0]);
  if (parts.length < 2 || rank < 0) return null;
  if (parts[0] !== "screens") return { rank, screen: null, top: false };
  const top = parts.length === 2;
  const screen = !top ? parts[1] : /^[A-Z]/.test(parts[1]) ? parts[1].replace(/\.tsx?$/, "") : null;
  return { rank, screen, top };
}

// Every import that runs up a layer or from one screen into another, as
// "importer → imported" relative to dir.
function upwardImports(dir: string): string[] {
  const found: string[] = [];
  for (const [file, targets] of importGraph(dir)) {
    const from = placeOf(path.relative(dir, file).split(path.sep).join("/"));
    for (const target of targets) {
      const to = placeOf(path.relative(dir, target).split(path.sep).join("/"));
      if (!from || !to) continue;
      const crossing =
        from.rank === LAYERS.indexOf("screens") &&
        to.rank === from.rank &&
        from.screen !== to.screen &&
        // A top-level helper or test may use the top-level screens, and a
        // top-level screen the helpers beside it.
        !(from.top && to.top && (from.screen === null || to.screen === null));
      if (to.rank > from.rank || crossing)
        found.push(`${path.relative(dir, file)} → ${path.relative(dir, target)}`);
    }
  }
  return found;
}

describe("import circles", () => {
  const fixture = mkdtempSync(path.join(tmpdir(), "lmr-imports-"));
  afterAll(() => rmSync(fixture, { recursive: true, force: true }));

  it("are found through type-only imports and re-exports", () => {
    writeFileSync(
      path.join(fixture, "a.ts"),
      'import type { B } from "./b";\nexport type A = B[];\n',
    );
    writeFileSync(path.join(fixture, "b.tsx"), 'export type { C as B } from "./c";\n');
    writeFileSync(
      path.join(fixture, "c.ts"),
      'import type { A } from "./a";\nexport type C = A;\n',
    );
    writeFileSync(
      path.join(fixture, "d.ts"),
      'import type { A } from "./a";\nexport type D = A;\n',
    );
    expect(importCircles(fixture)).toEqual(["a.ts → b.tsx → c.ts → a.ts"]);
  });

  it("are none in the interface", () => {
    expect(importCircles(path.dirname(fileURLToPath(import.meta.url)))).toEqual([]);
  });
});

describe("layers", () => {
  const fixture = mkdtempSync(path.join(tmpdir(), "lmr-layers-"));
  afterAll(() => rmSync(fixture, { recursive: true, force: true }));
  const files: Record<string, string> = {
    "api/client.ts": 'import "../shell/money";\n',
    "shell/money.ts": 'import "../bridge/core";\n',
    "bridge/core.ts": "",
    "shell/layout.ts": 'import "../app/Layout";\n',
    "app/Layout.ts": 'import "../screens/lab/Lab";\nimport "../shell/money";\n',
    "screens/lab/Lab.ts":
      'import "../rfq/packets";\nimport "./model";\nimport "../../shell/money";\n',
    "screens/lab/model.ts": 'import "../Settings";\n',
    "screens/rfq/packets.ts": "",
    "screens/Settings.ts": 'import "./names";\nimport "./Modules";\nimport "./lab/model";\n',
    "screens/Modules.ts": "",
    "screens/names.ts": "",
    "screens/screens.test.ts": 'import "./Settings";\nimport "./rfq/packets";\n',
  };
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(fixture, name)), { recursive: true });
    writeFileSync(path.join(fixture, name), text);
  }

  it("are crossed by an import up a layer or into another screen", () => {
    expect(upwardImports(fixture).sort()).toEqual(
      [
        "api/client.ts → shell/money.ts",
        "shell/layout.ts → app/Layout.ts",
        "screens/lab/Lab.ts → screens/rfq/packets.ts",
        "screens/lab/model.ts → screens/Settings.ts",
        "screens/Settings.ts → screens/Modules.ts",
        "screens/Settings.ts → screens/lab/model.ts",
        "screens/screens.test.ts → screens/rfq/packets.ts",
      ].sort(),
    );
  });

  it("are never crossed in the interface", () => {
    const here = path.dirname(fileURLToPath(import.meta.url));
    expect(upwardImports(here)).toEqual([]);
  });
});
