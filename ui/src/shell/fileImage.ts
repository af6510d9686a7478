// The address under which the web view can show a file the core wrote: the
// desktop's file-source conversion, which reaches only the generations folder.
import { useEffect, useState } from "react";
import { isDesktopShell } from "./api";

export type FileImageSource =
  { state: "loading" } | { state: "ready"; src: string } | { state: "unavailable" };

export function useFileImageSource(path: string | null | undefined): FileImageSource {
  const [source, setSource] = useState<FileImageSource>({ state: "loading" });
  useEffect(() => {
    // A new path forgets the previous address until the conversion answers.
    setSource({ state: "loading" });
    if (!path || !isDesktopShell()) {
      setSource({ state: "unavailable" });
      return;
    }
    let live = true;
    import("../bridge/core")
      .then((bridge) => {
        const src = bridge.convertFileSrc(path);
        if (live) setSource(src ? { state: "ready", src } : { state: "unavailable" });
      })
      .catch(() => live && setSource({ state: "unavailable" }));
    return () => {
      live = false;
    };
  }, [path]);
  return source;
}
