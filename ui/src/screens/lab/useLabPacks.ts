// Every pack of the workspace as the Lab lists it, read once on arrival and
// again after each change.
import * as labApi from "../../api/lab";
import { useEffect, useState } from "react";
import type { PackRow } from "../../api/replies";
import { attempt } from "../../shell/request";
import { listOf } from "../../shell/seasons";

export function useLabPacks() {
  const [packs, setPacks] = useState<PackRow[]>([]);
  const [listError, setListError] = useState<string | null>(null);

  const loadList = async () => {
    const read = await attempt(() => labApi.techPacks());
    if (!read.ok) return setListError(read.message);
    const list = listOf(read.value, "tech_packs");
    setListError(null);
    setPacks(list);
  };
  useEffect(() => {
    void loadList();
  }, []);

  return { packs, listError, loadList };
}
