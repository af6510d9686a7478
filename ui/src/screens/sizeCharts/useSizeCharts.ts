// The size guide's charts as listed (by guide, archived ones when asked), the
// chart chosen and the draft of its next version.
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { attempt } from "../../shell/request";
import type { SizeChart } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { draftOf, guideKey, type Draft } from "./sizeChartsModel";

export function useSizeCharts(setError: (message: string | null) => void) {
  const [charts, setCharts] = useState<SizeChart[]>([]);
  const [guide, setGuide] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);
  const [draft, setDraft] = useState<Draft | null>(null);

  const loadCharts = async (archived = showArchived) => {
    const read = await attempt(() =>
      seasonsApi.sizeCharts(archived ? { include_archived: "1" } : {}),
    );
    if (read.ok) setCharts(listOf(read.value, "size_charts"));
    else setError(read.message);
  };

  const readCharts = useEffectEvent(() => {
    void loadCharts(showArchived);
  });
  useEffect(() => readCharts(), [showArchived]);

  const chart = charts.find((entry) => entry.id === selected) ?? null;
  const copyChartToDraft = useEffectEvent(() => {
    setDraft(chart ? draftOf(chart) : null);
  });
  useEffect(() => copyChartToDraft(), [selected, chart?.version]);

  const guides = useMemo(() => {
    const seen = new Map<string, string>();
    for (const entry of charts) {
      const key = guideKey(entry);
      if (!seen.has(key)) seen.set(key, entry.guide_name || key || "House charts");
    }
    return [...seen.entries()];
  }, [charts]);
  const listed = charts.filter((entry) => guide === "" || guideKey(entry) === guide);

  return {
    guide,
    setGuide,
    showArchived,
    setShowArchived,
    selected,
    setSelected,
    draft,
    setDraft,
    chart,
    guides,
    listed,
    loadCharts,
  };
}

export type SizeCharts = ReturnType<typeof useSizeCharts>;
