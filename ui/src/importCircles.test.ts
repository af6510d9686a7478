// No module of the interface reaches itself again through its imports. Type-only
// imports count too: a circle of them means a shared type sits in a module
// that should not own it (and ESLint's cycle rules pass over them).
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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
