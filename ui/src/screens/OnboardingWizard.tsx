// The first-run wizard: working mode, target market, first season and the
// category mix, then the season and categories are made in the core.
import * as seasonsApi from "../api/seasons";
import { ApiError } from "../api/transport";
import { useRef, useState } from "react";
import {
  addDemoSeason,
  listOf,
  noCoreBehind,
  readDemoSeasons,
  type OnboardingRecord,
} from "../shell/seasons";
import { writeStored } from "../shell/storage";
import { attempt, isRetryable, useAction, useHolds } from "../shell/request";
import { ActionLines } from "../shell/screenAction";
import { messageOf } from "../shell/files";

export const countryList: string[] = [
  "Afghanistan",
  "Albania",
  "Algeria",
  "Andorra",
  "Angola",
  "Antigua and Barbuda",
  "Argentina",
  "Armenia",
  "Australia",
  "Austria",
  "Azerbaijan",
  "Bahamas",
  "Bahrain",
  "Bangladesh",
  "Barbados",
  "Belarus",
  "Belgium",
  "Belize",
  "Benin",
  "Bhutan",
  "Bolivia",
  "Bosnia and Herzegovina",
  "Botswana",
  "Brazil",
  "Brunei",
  "Bulgaria",
  "Burkina Faso",
  "Burundi",
  "Cambodia",
  "Cameroon",
  "Canada",
  "Central African Republic",
  "Chad",
  "Chile",
  "China",
  "Colombia",
  "Comoros",
  "Congo",
  "Costa Rica",
  "Croatia",
  "Cuba",
  "Cyprus",
  "Czechia",
  "Denmark",
  "Djibouti",
  "Dominica",
  "Dominican Republic",
  "Ecuador",
  "Egypt",
  "El Salvador",
  "Equatorial Guinea",
  "Eritrea",
  "Estonia",
  "Eswatini",
  "Ethiopia",
  "Fiji",
  "Finland",
  "France",
  "Gabon",
  "Gambia",
  "Georgia",
  "Germany",
  "Ghana",
  "Greece",
  "Grenada",
  "Guatemala",
  "Guinea",
  "Guinea-Bissau",
  "Guyana",
  "Haiti",
  "Honduras",
  "Hungary",
  "Iceland",
  "India",
  "Indonesia",
  "Iran",
  "Iraq",
  "Ireland",
  "Israel",
  "Italy",
  "Ivory Coast",
  "Jamaica",
  "Japan",
  "Jordan",
  "Kazakhstan",
  "Kenya",
  "Kiribati",
  "Kuwait",
  "Kyrgyzstan",
  "Laos",
  "Latvia",
  "Lebanon",
  "Lesotho",
  "Liberia",
  "Libya",
  "Liechtenstein",
  "Lithuania",
  "Luxembourg",
  "Madagascar",
  "Malawi",
  "Malaysia",
  "Maldives",
  "Mali",
  "Malta",
  "Marshall Islands",
  "Mauritania",
  "Mauritius",
  "Mexico",
  "Micronesia",
  "Moldova",
  "Monaco",
  "Mongolia",
  "Montenegro",
  "Morocco",
  "Mozambique",
  "Myanmar",
  "Namibia",
  "Nauru",
  "Nepal",
  "Netherlands",
  "New Zealand",
  "Nicaragua",
  "Niger",
  "Nigeria",
  "North Korea",
  "North Macedonia",
  "Norway",
  "Oman",
  "Pakistan",
  "Palau",
  "Panama",
  "Papua New Guinea",
  "Paraguay",
  "Peru",
  "Philippines",
  "Poland",
  "Portugal",
  "Qatar",
  "Romania",
  "Russia",
  "Rwanda",
  "Saint Kitts and Nevis",
  "Saint Lucia",
  "Saint Vincent and the Grenadines",
  "Samoa",
  "San Marino",
  "Sao Tome and Principe",
  "Saudi Arabia",
  "Senegal",
  "Serbia",
  "Seychelles",
  "Sierra Leone",
  "Singapore",
  "Slovakia",
  "Slovenia",
  "Solomon Islands",
  "Somalia",
  "South Africa",
  "South Korea",
  "South Sudan",
  "Spain",
  "Sri Lanka",
  "Sudan",
  "Suriname",
  "Sweden",
  "Switzerland",
  "Syria",
  "Taiwan",
  "Tajikistan",
  "Tanzania",
  "Thailand",
  "Timor-Leste",
  "Togo",
  "Tonga",
  "Trinidad and Tobago",
  "Tunisia",
  "Turkey",
  "Turkmenistan",
  "Tuvalu",
  "Uganda",
  "Ukraine",
  "United Arab Emirates",
  "United Kingdom",
  "United States",
  "Uruguay",
  "Uzbekistan",
  "Vanuatu",
  "Vatican City",
  "Venezuela",
  "Vietnam",
  "Yemen",
  "Zambia",
  "Zimbabwe",
];

export type Mix = { men: number; women: number; kids: number };
const mixKeys = ["men", "women", "kids"] as const;
const mixLabels: Record<(typeof mixKeys)[number], string> = {
  men: "Men's",
  women: "Women's",
  kids: "Kids",
};

export function mixSum(mix: Mix): number {
  return mix.men + mix.women + mix.kids;
}

// The shortfall (or excess) goes to the largest share, first on a tie, floored at 0.
export function balanceMix(mix: Mix): Mix {
  let largest: (typeof mixKeys)[number] = "men";
  for (const key of mixKeys) if (mix[key] > mix[largest]) largest = key;
  return { ...mix, [largest]: Math.max(0, mix[largest] + (100 - mixSum(mix))) };
}

export function seasonKind(name: string): string {
  const first = name.split(" ")[0];
  return first === "" ? "Season" : first;
}

// The top-level category a share belongs to, by the start of its lower-cased name.
export function findTopCategory<T extends { id: number; name: string; parent_id?: number | null }>(
  categories: T[],
  prefix: string,
): T | undefined {
  return categories.find(
    (category) =>
      (category.parent_id === null || category.parent_id === undefined) &&
      category.name.toLowerCase().startsWith(prefix),
  );
}

const categoryPrefixes: { key: (typeof mixKeys)[number]; prefix: string; name: string }[] = [
  { key: "men", prefix: "men", name: "Men's" },
  { key: "women", prefix: "women", name: "Women's" },
  { key: "kids", prefix: "kid", name: "Kids" },
];

// One share a request at a time, so a workspace that turns busy between them
// leaves the shares before it stored: said as such, never as none saved.
class MixPartlySaved extends Error {
  constructor(
    readonly stored: (typeof mixKeys)[number][],
    readonly failure: unknown,
  ) {
    super(messageOf(failure));
  }
}

// Each share onto its top-level category, made when missing; a share the
// category already holds is not sent again, so a second try sends only the
// rest. A failure after some shares are stored names them (MixPartlySaved).
async function seedCategories(mix: Mix): Promise<void> {
  const categories = listOf(await seasonsApi.categories(), "categories");
  const stored: (typeof mixKeys)[number][] = [];
  for (const { key, prefix, name } of categoryPrefixes) {
    try {
      let category = findTopCategory(categories, prefix);
      if (category?.share_pct !== mix[key]) {
        category ??= await seasonsApi.createCategory({ name });
        await seasonsApi.updateCategory(category.id, { share_pct: mix[key] });
      }
    } catch (failure) {
      throw stored.length > 0 ? new MixPartlySaved(stored, failure) : failure;
    }
    stored.push(key);
  }
}

const steps = ["mode", "market", "season", "mix", "done"];

// The core's answer when it did not make the season: a busy workspace in its
// own words (with "Try again"), a refusal said as such.
function seasonNotMade(failure: unknown): unknown {
  if (isRetryable(failure)) return failure;
  return new Error(`The season was not made — ${messageOf(failure)}. Go back to change it.`);
}

// "Men's 40%", "Men's 40% and Women's 30%", "Men's 40%, Women's 30% and Kids 30%".
function sharesText(mix: Mix, keys: readonly (typeof mixKeys)[number][]): string {
  const shares = keys.map((key) => `${mixLabels[key]} ${mix[key]}%`);
  return shares.length < 2
    ? shares.join("")
    : `${shares.slice(0, -1).join(", ")} and ${shares[shares.length - 1]}`;
}

// The season is made but its category mix is not stored whole: said so, with
// the shares that are stored and those that are not, and a busy workspace
// keeps its code, so the step is offered again (sending the rest).
function mixNotSaved(season: string, mix: Mix, failure: unknown): ApiError {
  const partly = failure instanceof MixPartlySaved ? failure : null;
  const cause = partly ? partly.failure : failure;
  const code = cause instanceof ApiError ? cause.code : undefined;
  let words = `The season “${season}” is made, but the category mix was not saved — ${messageOf(cause)}.`;
  if (partly) {
    const rest = mixKeys.filter((key) => !partly.stored.includes(key));
    const are = (keys: unknown[], one: string, many: string) => (keys.length === 1 ? one : many);
    words =
      `The season “${season}” is made and ${sharesText(mix, partly.stored)} ` +
      `${are(partly.stored, "is", "are")} stored, but ${sharesText(mix, rest)} ` +
      `${are(rest, "was", "were")} not saved — ${messageOf(cause)}.`;
  }
  return new ApiError(code, isRetryable(cause) ? words : `${words} Enter Loomaris sends it again.`);
}

export function OnboardingWizard({ onDone }: { onDone: (record: OnboardingRecord) => void }) {
  const [step, setStep] = useState(0);
  const [mode, setMode] = useState<"ai" | "human">("ai");
  const [country, setCountry] = useState("");
  const [seasonName, setSeasonName] = useState("");
  const [showroomDate, setShowroomDate] = useState("");
  const [mix, setMix] = useState<Mix>({ men: 0, women: 0, kids: 0 });
  // A season the core did not make keeps the wizard open with what was typed.
  const action = useAction();
  useHolds(action, [mode, country, seasonName, showroomDate, mix]);
  const finishing = action.busy;
  const sum = mixSum(mix);
  // Once the core made the season, entering again only saves the mix; the
  // season's fields then stay as it was made.
  const made = useRef(false);
  const [seasonMade, setSeasonMade] = useState(false);

  const canContinue = [true, country !== "", seasonName.trim() !== "", sum === 100][step] ?? true;

  const finish = () =>
    action.run(async () => {
      const record: OnboardingRecord = {
        mode,
        targetCountry: country,
        seasonName,
        showroomDate,
        mix,
        completedAt: new Date().toISOString(),
      };
      if (!made.current) {
        const season = {
          name: seasonName,
          kind: seasonKind(seasonName),
          showroom_date: showroomDate || null,
          target_market: country,
          id: `season-${Date.now()}`,
          showroomDate,
          targetMarket: country,
          status: "active",
          stylesCount: 0,
        };
        const created = await attempt(() => seasonsApi.createSeason(season));
        if (created.ok) {
          made.current = true;
          setSeasonMade(true);
        }
        // The demo season stands in only where no core answered at all.
        else if (noCoreBehind(created.failure)) {
          addDemoSeason(readDemoSeasons(), season);
          return enter(record);
        } else throw seasonNotMade(created.failure);
      }
      // Onboarding is done only once the mix it shows is stored.
      const saved = await attempt(() => seedCategories(mix));
      if (!saved.ok) throw mixNotSaved(seasonName, mix, saved.failure);
      enter(record);
    });

  const enter = (record: OnboardingRecord) => {
    writeStored("lmr.mode", mode);
    writeStored("lmr.onboarding", record);
    onDone(record);
  };

  const modeCard = (value: "ai" | "human", title: string, text: string) => (
    <button
      type="button"
      className={`choice-card${mode === value ? " chosen" : ""}`}
      onClick={() => setMode(value)}
    >
      <b>{title}</b>
      <span>{text}</span>
    </button>
  );

  return (
    <div className="flow-wrap">
      <div className="flow-card onboarding">
        <div className="flow-brand">Welcome to Loomaris</div>
        <p className="flow-tag">Five quick steps — you can change all of this later.</p>
        <div className="step-dots">
          {steps.map((name, index) => (
            <span key={name} className={`dot${index <= step ? " on" : ""}`} />
          ))}
        </div>

        {step === 0 && (
          <section>
            <h3>How will you run the brand?</h3>
            <div className="choice-row">
              {modeCard(
                "ai",
                "AI mode — 1 Man Army",
                "Solo posture: AI Studio shows the generation workflow. Assignments " +
                  "and rosters do not change.",
              )}
              {modeCard(
                "human",
                "Human mode — Team",
                "Team posture: AI Studio shows the manual upload workflow. Assignments " +
                  "and rosters do not change.",
              )}
            </div>
            <p className="hint">
              This only sets the starting posture — the header toggle switches mode at any time.
            </p>
          </section>
        )}

        {step === 1 && (
          <section>
            <h3>Choose your target market</h3>
            <div className="field">
              <label htmlFor="target-market">Target market</label>
              <select
                id="target-market"
                disabled={seasonMade}
                value={country}
                onChange={(event) => setCountry(event.target.value)}
              >
                <option value="">Select the country you will sell to…</option>
                {countryList.map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            </div>
            <p className="hint">
              The target market is recorded on the season you create next — seasons, planning and
              reporting are organised around it.
            </p>
          </section>
        )}

        {step === 2 && (
          <section>
            <h3>Your first season</h3>
            <div className="field">
              <label htmlFor="onboarding-season">Season name</label>
              <input
                id="onboarding-season"
                disabled={seasonMade}
                placeholder="e.g. Eid 2027"
                value={seasonName}
                onChange={(event) => setSeasonName(event.target.value)}
              />
            </div>
            <div className="field">
              <label htmlFor="onboarding-date">Showroom Product Display date (Tentative)</label>
              <input
                id="onboarding-date"
                disabled={seasonMade}
                type="date"
                value={showroomDate}
                onChange={(event) => setShowroomDate(event.target.value)}
              />
            </div>
            <p className="hint">
              Everything — styles, tech packs, orders — is scoped to a season. Closing a season
              archives it; nothing is lost.
            </p>
          </section>
        )}

        {step === 3 && (
          <section>
            <h3>Category mix</h3>
            {mixKeys.map((key) => (
              <div className="mix-row" key={key}>
                <label htmlFor={`mix-${key}`}>{mixLabels[key]}</label>
                <input
                  id={`mix-${key}`}
                  type="range"
                  min={0}
                  max={100}
                  step={1}
                  value={mix[key]}
                  onChange={(event) =>
                    setMix({ ...mix, [key]: Math.round(Number(event.target.value)) })
                  }
                />
                <span className="mix-value">{mix[key]}%</span>
              </div>
            ))}
            <div className="mix-total">
              {sum === 100 ? (
                <span className="good">Total: {sum}% ✓</span>
              ) : (
                <span className="bad">Total: {sum}% — must total 100%</span>
              )}
              {sum !== 100 && sum > 0 && (
                <button
                  type="button"
                  className="btn small ghost"
                  onClick={() => setMix(balanceMix(mix))}
                >
                  Balance to 100
                </button>
              )}
            </div>
            <p className="hint">
              Set your own mix — it starts at zero on purpose. This mix is saved to your workspace
              categories and is the same mix Season Planner and Dashboard read. A category at 0%
              gets no allocated pieces; you can still record styles and costing for it.
            </p>
          </section>
        )}

        {step === 4 && (
          <section>
            <h3>All set</h3>
            <p className="summary">
              <b>{seasonName}</b> · Target market {country} · Showroom Product Display (Tentative){" "}
              {showroomDate} · {mode === "ai" ? "AI mode (1 Man Army)" : "Human mode (Team)"} · mix{" "}
              {mix.men}/{mix.women}/{mix.kids} (Men's/Women's/Kids).
            </p>
            <p className="hint">
              Next inside the app: add your first style in Season Planner, or generate drafts in AI
              Studio. Your AI runs 100% locally on this computer; operations connect when internet
              is available.
            </p>
          </section>
        )}

        <ActionLines action={action} status="hint" />
        <div className="flow-actions">
          <button
            type="button"
            className="btn ghost"
            disabled={step === 0}
            onClick={() => setStep(step - 1)}
          >
            Back
          </button>
          {step < 4 ? (
            <button
              type="button"
              className="btn olive"
              disabled={!canContinue}
              onClick={() => setStep(step + 1)}
            >
              Continue
            </button>
          ) : (
            <button
              type="button"
              className="btn olive"
              disabled={finishing}
              onClick={() => void finish()}
            >
              Enter Loomaris
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
