// The year of special days: the year picker with its count of secured days,
// and a card per day holding what the user writes for that day's post.
import { useState } from "react";
import type { SocialCalendar } from "../../api/social";
import { DayCard } from "./DayCard";
import type { SocialTabState } from "./tabState";
import {
  afterSave,
  editorKey,
  securedLine,
  shownEditor,
  typed,
  type PostEditor,
} from "./socialModel";
import { useHolds } from "../../shell/request";

interface PickerProps {
  year: number;
  setYear: (year: number) => void;
  calendar: SocialCalendar | undefined;
}

export function YearPicker({ year, setYear, calendar }: PickerProps) {
  return (
    <div className="field">
      <label>Year</label>
      <div className="year-picker">
        <button className="btn small ghost" onClick={() => setYear(year - 1)}>
          ← {year - 1}
        </button>
        <b className="year-shown">{year}</b>
        <button className="btn small ghost" onClick={() => setYear(year + 1)}>
          {year + 1} →
        </button>
        {calendar && <span className="hint">{securedLine(calendar)}</span>}
      </div>
    </div>
  );
}

export function YearCalendar({
  tabState,
  calendar,
}: {
  tabState: SocialTabState;
  calendar: SocialCalendar;
}) {
  // Only the editors the user typed into; every other card shows its stored post.
  const [edits, setEdits] = useState<Record<string, PostEditor>>({});
  useHolds(tabState, edits);
  const year = calendar.year;
  return (
    <div className="grid day-grid">
      {calendar.days.map((day) => {
        const key = editorKey(year, day.id);
        const editor = shownEditor(edits, year, day);
        return (
          <DayCard
            key={key}
            tabState={tabState}
            day={day}
            editor={editor}
            onType={(field, value) =>
              setEdits((now) => ({ ...now, [key]: typed(now[key] ?? editor, field, value) }))
            }
            onSaved={(saved) => setEdits((now) => afterSave(now, key, saved))}
          />
        );
      })}
    </div>
  );
}
