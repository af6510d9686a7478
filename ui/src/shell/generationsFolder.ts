// Where a design job may write its picture: the core accepts only a new file
// directly inside the workspace's generations folder, which the desktop names.
import { isDesktopShell } from "../api/transport";
import { orElse } from "./request";
import { joinPlain } from "./designJobs";

// The folder and the file name joined by the desktop's path rules, or by the
// plain rule when the desktop cannot answer.
export async function joinPath(folder: string, name: string): Promise<string> {
  const joined = await orElse(
    async () => (await import("../bridge/path")).join(folder, name),
    null,
  );
  return joined ?? joinPlain(folder, name);
}

// The workspace's generations folder as the desktop names it; none outside it.
export async function generationsFolder(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  return orElse(async () => {
    const path = await import("../bridge/path");
    return path.join(await path.appDataDir(), "generations");
  }, null);
}
