// A stored picture shown in the Lab (a design waiting for its import, a
// pack's cover render, a linked flat or detail): read through the desktop's
// file source, which reaches only the workspace's generations folder;
// anything it cannot show becomes the caller's fallback.
import type { ReactNode } from "react";
import type { PackAsset } from "../../api/replies";
import { useShownImageSource } from "../../shell/fileImage";
import { text } from "./labModel";

export const LOADING_IMAGE = "Loading image…";

interface Props {
  // An asset link: its file, and its name (else its role) as the text alternative.
  asset?: PackAsset | null;
  path?: string | null;
  alt?: string;
  // Scaled to fit at this height, in px; an asset link's is 150 unless given.
  height?: number;
  className?: string;
  fallback?: ReactNode;
  loading?: ReactNode;
}

export function AssetImage({
  asset,
  path = asset?.path,
  alt = text(asset?.original_name) || text(asset?.role),
  height = asset ? 150 : undefined,
  className = "asset-image",
  fallback = null,
  loading = <span className="hint">{LOADING_IMAGE}</span>,
}: Props) {
  const { source, failed } = useShownImageSource(path);
  if (asset === null) return null;
  if (source.state === "loading") return <>{loading}</>;
  if (source.state !== "ready") return <>{fallback}</>;
  return (
    <img
      className={className}
      src={source.src}
      alt={alt}
      style={height === undefined ? undefined : { height, width: "auto", maxWidth: "100%" }}
      onError={failed}
    />
  );
}
