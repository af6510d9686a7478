// Set by vite.config.ts from the project's version line in the root CMakeLists.txt.
declare const __APP_VERSION__: string;
