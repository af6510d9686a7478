// The interface's lint rules: the TypeScript recommendations and the two
// rules of React hooks, both as errors; a rule switched off in the code says
// why on the same line. Prettier owns the layout. The layers run one way:
// screens use the shell and api/, the shell uses api/, and api/ builds only on
// the shell's transport and reply types.
import comments from "@eslint-community/eslint-plugin-eslint-comments";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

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
  {
    files: ["src/api/**/*.ts"],
    // The reply-type check drives the screens' body builders against the core.
    ignores: ["src/api/**/*.check.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/screens", "**/screens/**"],
              message: "api/ must not import screens: move the shared type into api/.",
            },
            {
              group: [
                "**/shell/*",
                "!**/shell/api",
                "!**/shell/replies",
                "!**/shell/seasons",
                "!**/shell/money",
              ],
              message:
                "api/ takes only the shell's transport (api) and types (replies, seasons): move the shared type into api/ or shell/replies.",
            },
          ],
        },
      ],
    },
  },
);
