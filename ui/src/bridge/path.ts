// Path functions of the desktop program: well-known folders and path text.
import { invoke } from "./core";

// Well-known folders, as the host names them.
export const BaseDirectory = {
  AppData: "appData",
  Download: "download",
  Document: "document",
  Home: "home",
  Temp: "temp",
} as const;

async function resolveDirectory(directory: string): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory });
}

export const appDataDir = () => resolveDirectory(BaseDirectory.AppData);
export const downloadDir = () => resolveDirectory(BaseDirectory.Download);
export const documentDir = () => resolveDirectory(BaseDirectory.Document);
export const homeDir = () => resolveDirectory(BaseDirectory.Home);
export const tempDir = () => resolveDirectory(BaseDirectory.Temp);

export const join = (...paths: string[]) => invoke<string>("plugin:path|join", { paths });
export const resolve = (...paths: string[]) => invoke<string>("plugin:path|resolve", { paths });
export const normalize = (path: string) => invoke<string>("plugin:path|normalize", { path });
export const dirname = (path: string) => invoke<string>("plugin:path|dirname", { path });
export const extname = (path: string) => invoke<string>("plugin:path|extname", { path });
export const basename = (path: string, ext?: string) =>
  invoke<string>("plugin:path|basename", ext === undefined ? { path } : { path, ext });
export const isAbsolute = (path: string) => invoke<boolean>("plugin:path|is_absolute", { path });
