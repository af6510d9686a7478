// Every pack of the workspace as the Lab lists it, read once on arrival and
// again after each change; `loading` until the first read has answered, so
// that an empty list is never shown for one not come yet.
import * as labApi from "../../api/lab";
import { useMemo } from "react";
import { useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";

export function useLabPacks() {
  const read = useRead(() => labApi.techPacks(), []);
  const packs = useMemo(() => listOf(read.data ?? null, "tech_packs"), [read.data]);
  return { packs, loading: read.loading, listError: read.error, loadList: read.reload };
}
