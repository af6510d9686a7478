// The address under which the web view can show a file the core wrote: the
// desktop's file-source conversion, which reaches only the generations folder.
import { useEffect, useState } from "react";
import { isDesktopShell } from "../api/transport";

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

// The source of a picture the page shows, counted as unavailable once the web
// view has failed to decode it (`failed` is the picture's error handler).
export function useShownImageSource(path: string | null | undefined): {
  source: FileImageSource;
  failed: () => void;
} {
  const source = useFileImageSource(path);
  const [broken, setBroken] = useState<string | null>(null);
  const key = path ?? "";
  return {
    source: source.state === "ready" && broken === key ? { state: "unavailable" } : source,
    failed: () => setBroken(key),
  };
}
