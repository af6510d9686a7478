// The interface's lint rules: the TypeScript recommendations and the two
// rules of React hooks, both as errors; a rule switched off in the code says
// why on the same line. Prettier owns the layout. The layers run one way,
// bridge/ → api/ → shell/ → screens/ → app/: a module imports its own layer
// and those below it, never one above. Each folder of screens/ is one screen,
// and so is each top-level screen file there; a screen imports no other
// screen — what two share sits below them, in the shell or api/.
import comments from "@eslint-community/eslint-plugin-eslint-comments";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// A restricted import: the specifiers it matches and what to do instead.
const wall = (regex, message) => ({ regex, message, caseSensitive: true });
const noApp = (up) =>
  wall(`^${up}app(/|$)`, "Only main.tsx uses app/: it composes the screens, nothing builds on it.");
const noScreens = (up, who) =>
  wall(
    `^${up}screens(/|$)`,
    `${who} must not import a screen: move what it needs below the screens.`,
  );
const otherScreen =
  "A screen imports no other screen: move what two screens share into shell/ (a component, a rule) or api/ (a type, a body builder), or let app/ hand it in.";
const restrict = (files, patterns, extra = {}) => ({
  files,
  ...extra,
  rules: { "no-restricted-imports": ["error", { patterns }] },
});

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, "eslint-comments": comments },
    rules: {
      "eslint-comments/require-description": ["error", { ignore: [] }],
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": ["error", { additionalHooks: "^useRead$" }],
    },
  },
  restrict(
    ["src/bridge/**/*.ts"],
    [
      wall(
        "^\\.\\./(api|shell|screens|app)(/|$)",
        "bridge/ is the bottom layer: it imports nothing above it.",
      ),
    ],
  ),
  restrict(
    ["src/api/**/*.ts"],
    [
      noApp("\\.\\./"),
      noScreens("\\.\\./", "api/"),
      wall(
        "^\\.\\./shell/",
        "api/ must not import the shell: move the shared type or body builder into api/.",
      ),
    ],
  ),
  restrict(["src/shell/**/*.{ts,tsx}"], [noApp("\\.\\./"), noScreens("\\.\\./", "The shell")]),
  // A top-level file of screens/: no screen folder, no other top-level screen
  // (those are the capitalised files; a test may import the screens it tests).
  restrict(
    ["src/screens/*.{ts,tsx}"],
    [
      noApp("\\.\\./"),
      wall("^\\./[^/]+/", otherScreen),
      wall("^\\.\\./screens(/|$)", otherScreen),
      wall("^\\./[A-Z][^/]*$", otherScreen),
    ],
    { ignores: ["src/screens/*.test.ts"] },
  ),
  restrict(
    ["src/screens/*.test.ts"],
    [noApp("\\.\\./"), wall("^\\./[^/]+/", otherScreen), wall("^\\.\\./screens(/|$)", otherScreen)],
  ),
  // A screen's folder, and one folder inside it: only its own files, the
  // layers below (two or three steps up) and bridge/.
  restrict(
    ["src/screens/*/*.{ts,tsx}"],
    [
      noApp("\\.\\./\\.\\./"),
      wall("^\\.\\./(?!\\.\\./)", otherScreen),
      wall("^\\.\\./\\.\\./screens(/|$)", otherScreen),
    ],
  ),
  restrict(
    ["src/screens/*/*/*.{ts,tsx}"],
    [
      noApp("\\.\\./\\.\\./\\.\\./"),
      wall("^\\.\\./\\.\\./(?!\\.\\./)", otherScreen),
      wall("^\\.\\./\\.\\./\\.\\./screens(/|$)", otherScreen),
    ],
  ),
);
