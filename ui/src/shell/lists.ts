// The lists several screens read — vendors, seasons and a season's styles —
// each read the one way: at once, again by `reload`, the last list kept when
// a read fails (and empty until one succeeds).
import { useEffect, useMemo, useState } from "react";

import * as seasonsApi from "../api/seasons";
import * as vendorsApi from "../api/vendors";
import type { Style, Vendor } from "../api/replies";
import { useRead, type ReadState } from "./request";
import { listOf } from "./seasons";
import { type SeasonRecord } from "../api/replies";

export interface SharedList<T> {
  // The same array until a read answers, so effects may depend on it.
  list: T[];
  error: string | null;
  reload: () => Promise<void>;
}

function useSharedList<K extends string, T>(
  read: ReadState<{ [key in K]?: T[] | null } | null>,
  field: K,
): SharedList<T> {
  const { data, error, reload } = read;
  const list = useMemo(() => listOf<K, T>(data ?? null, field), [data, field]);
  return { list, error, reload };
}

export function useVendors(): SharedList<Vendor> {
  return useSharedList(
    useRead(() => vendorsApi.vendors(), []),
    "vendors",
  );
}

export function useSeasons(): SharedList<SeasonRecord> {
  return useSharedList(
    useRead(() => seasonsApi.seasons(), []),
    "seasons",
  );
}

// The styles of a season; none while no season is chosen.
export function useStyles(seasonId: number | string | null): SharedList<Style> {
  return useSharedList(
    useRead(
      async () => (seasonId === null ? { styles: [] } : seasonsApi.styles(seasonId)),
      [seasonId],
    ),
    "styles",
  );
}

// A screen's own season choice: the header's active season, else, once the
// seasons arrive, the first active season or the first of all.
export function useScreenSeason(activeSeason: number | string | null) {
  const seasons = useSeasons().list;
  const [seasonId, setSeasonId] = useState<number | string | null>(activeSeason);
  useEffect(() => {
    setSeasonId((now) => {
      if (now !== null || seasons.length === 0) return now;
      return (seasons.find((season) => season.status === "active") ?? seasons[0]).id;
    });
  }, [seasons]);
  return { seasons, seasonId, setSeasonId };
}
