// A stored picture shown in the Lab (a design waiting for its import, a
// pack's cover render): read through the desktop's file source, which reaches
// only the workspace's generations folder; anything it cannot show becomes
// the caller's fallback.
import { useEffect, useState, type ReactNode } from "react";
import { useFileImageSource } from "../../shell/fileImage";

interface Props {
  path: string | null | undefined;
  alt?: string;
  className?: string;
  fallback?: ReactNode;
}

export function AssetImage({ path, alt = "", className = "asset-image", fallback = null }: Props) {
  const source = useFileImageSource(path);
  const [broken, setBroken] = useState(false);
  useEffect(() => setBroken(false), [path]);
  if (source.state !== "ready" || broken) return <>{fallback}</>;
  return <img className={className} src={source.src} alt={alt} onError={() => setBroken(true)} />;
}
