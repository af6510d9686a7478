// The picture attached to a marketing copy or a social post. The desktop's
// file source reaches only the generations folder, so a file anywhere else is
// named instead of shown.
import { useEffect, useState } from "react";
import { isDesktopShell } from "../api/transport";
import { useFileImageSource } from "./fileImage";

export interface AttachedImage {
  path: string;
  original_name?: string | null;
}

export function AttachedDesignPreview({ image }: { image: AttachedImage | null | undefined }) {
  const source = useFileImageSource(image?.path);
  const [broken, setBroken] = useState(false);
  useEffect(() => setBroken(false), [image?.path]);
  if (!image) return null;
  const name = image.original_name || null;
  if (source.state === "loading") return <div className="hint">{image.path}</div>;
  const shown = source.state === "ready" && !broken;
  // Outside the shell there is nothing to convert; inside it, a refused
  // conversion or a picture that would not load means the file lies elsewhere.
  const outsideScope = isDesktopShell() && !shown;
  return (
    <div className="attached-design">
      {shown ? (
        <img
          className="attached-design-image"
          src={source.src}
          alt={name ?? "Attached design"}
          onError={() => setBroken(true)}
        />
      ) : (
        <div>
          Attached design: {name ?? image.path}
          {outsideScope && " (preview unavailable — the file sits outside the preview folder)"}
        </div>
      )}
      <div className="hint">{image.path}</div>
    </div>
  );
}
