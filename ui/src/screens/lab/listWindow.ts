// A long list drawn as a window: only the rows in the scrolling column's view
// and a margin either side are in the page, with space kept above and below
// for the rest, so drawing the list costs the same at 50 rows or 5,000. Rows
// may differ in height: each drawn row is measured, and rows never drawn
// count as the height of the rows measured so far.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";

// The top of every row and, last, the height of them all.
export function rowOffsets(
  ids: number[],
  heights: ReadonlyMap<number, number>,
  estimate: number,
): number[] {
  const offsets = new Array<number>(ids.length + 1);
  offsets[0] = 0;
  for (let i = 0; i < ids.length; i++)
    offsets[i + 1] = offsets[i] + (heights.get(ids[i]) ?? estimate);
  return offsets;
}

// The rows that reach into [top, bottom): first to last, or last < first when none.
export function rowsInView(
  offsets: number[],
  top: number,
  bottom: number,
): { first: number; last: number } {
  const count = offsets.length - 1;
  // The first row whose bottom lies below `top`.
  let low = 0;
  let high = count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (offsets[mid + 1] > top) high = mid;
    else low = mid + 1;
  }
  const first = low;
  // The last row whose top lies above `bottom`.
  low = first;
  high = count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (offsets[mid] < bottom) low = mid + 1;
    else high = mid;
  }
  return { first, last: low - 1 };
}

// The rows to draw: those reaching into the view, widened to at least
// `least` rows around it (the nearest ones when the view lies wholly above
// or below the list), so a short list is always drawn whole.
export function rowsToDraw(
  offsets: number[],
  top: number,
  bottom: number,
  least: number,
): { first: number; last: number } {
  const count = offsets.length - 1;
  const seen = rowsInView(offsets, top, bottom);
  if (seen.last - seen.first + 1 >= least) return seen;
  const wanted = Math.min(least, count);
  const missing = wanted - Math.max(0, seen.last - seen.first + 1);
  const last = Math.min(count - 1, Math.max(seen.first - Math.ceil(missing / 2), 0) + wanted - 1);
  return { first: Math.max(0, last - wanted + 1), last };
}

// The nearest ancestor that scrolls, else the page.
function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === "auto" || overflow === "scroll") return at;
  }
  return null;
}

const FIRST_GUESS_PX = 110;

// `ids` in list order; `margin` the pixels drawn beyond the view either
// side; `least` the fewest rows drawn.
export function useListWindow(ids: number[], margin: number, least: number) {
  const list = useRef<HTMLDivElement | null>(null);
  const heights = useRef(new Map<number, number>());
  const [measured, setMeasured] = useState(0);
  // The view, in pixels from the list's top.
  const [view, setView] = useState({ top: 0, bottom: 1000 });

  const offsets = useMemo(() => {
    const known = [...heights.current.values()];
    const estimate =
      known.length > 0 ? known.reduce((sum, h) => sum + h, 0) / known.length : FIRST_GUESS_PX;
    return rowOffsets(ids, heights.current, estimate);
    // `measured` counts the changes to the heights kept in the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the heights live in a ref; `measured` marks their changes
  }, [ids, measured]);
  const { first, last } = rowsToDraw(offsets, view.top - margin, view.bottom + margin, least);
  const seen = rowsInView(offsets, view.top - margin, view.bottom + margin);

  const place = useCallback(() => {
    const element = list.current;
    if (!element) return;
    const scroller = scrollerOf(element);
    const box = element.getBoundingClientRect();
    const portTop = scroller ? scroller.getBoundingClientRect().top : 0;
    const portBottom = scroller ? scroller.getBoundingClientRect().bottom : window.innerHeight;
    const next = { top: Math.round(portTop - box.top), bottom: Math.round(portBottom - box.top) };
    setView((now) => (now.top === next.top && now.bottom === next.bottom ? now : next));
  }, []);

  // The view follows the column's scrolling and the window's size; it is
  // also placed again after every draw, as what lies above the list may move it.
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const scroller = scrollerOf(element);
    let scheduled = 0;
    const soon = () => {
      if (scheduled === 0)
        scheduled = requestAnimationFrame(() => {
          scheduled = 0;
          place();
        });
    };
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener("scroll", soon, { passive: true });
    window.addEventListener("resize", soon);
    return () => {
      target.removeEventListener("scroll", soon);
      window.removeEventListener("resize", soon);
      if (scheduled) cancelAnimationFrame(scheduled);
    };
  }, [place]);
  useLayoutEffect(place);

  // Each drawn row reports its height as it changes.
  const [observer] = useState(() =>
    typeof ResizeObserver === "undefined"
      ? null
      : new ResizeObserver((entries) => {
          let changed = false;
          for (const entry of entries) {
            const id = Number((entry.target as HTMLElement).dataset.packId);
            const height = (entry.target as HTMLElement).offsetHeight;
            if (!Number.isFinite(id) || height === 0 || heights.current.get(id) === height)
              continue;
            heights.current.set(id, height);
            changed = true;
          }
          if (changed) setMeasured((n) => n + 1);
        }),
  );
  const measure = useCallback(
    (element: HTMLElement | null) => {
      if (!element || !observer) return;
      observer.observe(element);
      return () => observer.unobserve(element);
    },
    [observer],
  );
  useLayoutEffect(() => () => observer?.disconnect(), [observer]);

  return {
    list,
    measure,
    first,
    last,
    // The rows in view and the margin, without the ones drawn to make up `least`.
    seen,
    above: offsets[first] ?? 0,
    below: (offsets[ids.length] ?? 0) - (offsets[last + 1] ?? 0),
  };
}
