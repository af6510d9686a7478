// Every pack of the workspace as the Lab lists it, read once on arrival and
// again after each change.
import * as labApi from "../../api/lab";
import { useMemo } from "react";
import { useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";

export function useLabPacks() {
  const read = useRead(() => labApi.techPacks(), []);
  const packs = useMemo(() => listOf(read.data ?? null, "tech_packs"), [read.data]);
  return { packs, listError: read.error, loadList: read.reload };
}
