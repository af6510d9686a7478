// A special day of the user's own: named, dated and described in one prompt,
// it joins the calendar of its year with a card of its own.
import * as socialApi from "../../api/social";
import { useState } from "react";
import type { SocialTabState } from "./tabState";
import { newDayProblem, otherYear } from "./socialModel";
import { useHolds } from "../../shell/request";

interface Props {
  tabState: SocialTabState;
  // The calendar shows the new day's year, or is read again when it is the shown one.
  showYear: (year: number) => void;
}

export function AddDayCard({ tabState, showYear }: Props) {
  const [name, setName] = useState("");
  const [date, setDate] = useState("");
  const [prompt, setPrompt] = useState("");
  useHolds(tabState, [name, date, prompt]);

  const create = () => {
    const problem = newDayProblem(name, date);
    if (problem) {
      tabState.setError(problem);
      return;
    }
    const trimmed = prompt.trim();
    void tabState.act(
      () =>
        socialApi.createSocialDay(
          { name: name.trim(), date, ...(trimmed ? { prompt: trimmed } : {}) },
          tabState.actor,
        ),
      "Day added to the calendar.",
      async (reply) => {
        const year = reply.day?.id !== undefined ? otherYear(date, tabState.year) : null;
        setName("");
        setDate("");
        setPrompt("");
        if (year !== null) showYear(year);
        else await tabState.reloadCalendar();
      },
    );
  };

  return (
    <div className="card add-day">
      <h3>➕ Add a special day — by prompt</h3>
      <p className="hint">
        A brand anniversary, a local festival, a sale day of your own — name it, date it, describe
        the post in one prompt, and it joins the year calendar with its own draft card.
      </p>
      <div className="add-day-fields">
        <input
          aria-label="Day name"
          placeholder="e.g. Brand Anniversary Sale"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <input
          type="date"
          aria-label="Date"
          value={date}
          onChange={(event) => setDate(event.target.value)}
        />
      </div>
      <textarea
        rows={2}
        aria-label="Your prompt"
        placeholder="Your prompt — what should the post be about? e.g. 3-day anniversary sale, thank-you tone, showroom + online"
        value={prompt}
        onChange={(event) => setPrompt(event.target.value)}
      />
      <button className="btn olive" disabled={tabState.busy} onClick={create}>
        ✦ Create day &amp; add to calendar
      </button>
    </div>
  );
}
