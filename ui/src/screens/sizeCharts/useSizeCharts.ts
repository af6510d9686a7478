// The size guide's charts as listed (by guide, archived ones when asked), the
// chart chosen and the draft of its next version.
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { useSyncedCopy } from "../../shell/editedCopy";
import { attempt, readFailure } from "../../shell/request";
import { useLive } from "../../shell/polling";
import type { SizeChart } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { chartsOfGuide, draftOf, guideChoices, type Draft } from "./sizeChartsModel";

export function useSizeCharts(setError: (message: string | null) => void) {
  const [charts, setCharts] = useState<SizeChart[]>([]);
  const [guide, setGuide] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [selected, setSelected] = useState<number | null>(null);

  const live = useLive();
  const loadCharts = async (archived = showArchived) => {
    const read = await attempt(() =>
      seasonsApi.sizeCharts(archived ? { include_archived: "1" } : {}),
    );
    if (read.ok) setCharts(listOf(read.value, "size_charts"));
    else setError(readFailure(read, live, () => void loadCharts(archived)));
  };

  const readCharts = useEffectEvent(() => {
    void loadCharts(showArchived);
  });
  useEffect(() => readCharts(), [showArchived]);

  const chart = charts.find((entry) => entry.id === selected) ?? null;
  // The draft is made again when another chart is chosen; when the chart's
  // next version comes in, it moves onto it keeping what was typed since
  // (useSyncedCopy): a key typed while a save runs stays, unsaved.
  const [draft, setDraft, draftSent] = useSyncedCopy<Draft | null>(String(selected), () =>
    chart ? draftOf(chart) : null,
  );
  // A save's reply, the chart as stored, with the draft it sent: shown at once,
  // before the list is read again.
  const saved = (stored: SizeChart, sent: Draft) => {
    setCharts((all) => all.map((entry) => (entry.id === stored.id ? stored : entry)));
    draftSent(sent);
  };

  const guides = useMemo(() => guideChoices(charts), [charts]);
  const listed = chartsOfGuide(charts, guide);

  return {
    guide,
    setGuide,
    showArchived,
    setShowArchived,
    selected,
    setSelected,
    draft,
    setDraft,
    saved,
    chart,
    guides,
    listed,
    loadCharts,
  };
}

export type SizeCharts = ReturnType<typeof useSizeCharts>;
