// Labelled form fields and a table's head, as the screens' forms draw them:
// the label above, the control full width, the values as typed.
import type { ReactNode } from "react";
import type { SeasonRecord } from "../api/replies";

// A choice's stored value and the words shown for it.
export type Choice = readonly [value: string, label: string];

interface FieldProps {
  id: string;
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
}

// A select of `choices`, after any options given as children (such as "Choose…").
export function SelectField({
  choices,
  children,
  disabledValues = [],
  ...field
}: FieldProps & { choices: readonly Choice[]; children?: ReactNode; disabledValues?: string[] }) {
  return (
    <div className="field">
      <label htmlFor={field.id}>{field.label}</label>
      <select
        id={field.id}
        value={field.value}
        onChange={(event) => field.onChange(event.target.value)}
      >
        {children}
        {choices.map(([value, label]) => (
          <option key={value} value={value} disabled={disabledValues.includes(value)}>
            {label}
          </option>
        ))}
      </select>
    </div>
  );
}

export function InputField({
  type = "text",
  min,
  step,
  list,
  placeholder,
  ...field
}: FieldProps & {
  // "money": text with a decimal keyboard, so what the field shows is what the
  // money reader reads (a number input hands over "" for text it cannot read).
  type?: "text" | "number" | "date" | "money";
  min?: number;
  step?: number;
  list?: string;
  placeholder?: string;
}) {
  return (
    <div className="field">
      <label htmlFor={field.id}>{field.label}</label>
      <input
        id={field.id}
        type={type === "money" ? "text" : type}
        inputMode={type === "money" ? "decimal" : undefined}
        min={min}
        step={step}
        list={list}
        placeholder={placeholder}
        value={field.value}
        onChange={(event) => field.onChange(event.target.value)}
      />
    </div>
  );
}

export function TableHead({ titles }: { titles: readonly string[] }) {
  return (
    <thead>
      <tr>
        {titles.map((title, index) => (
          <th key={index}>{title}</th>
        ))}
      </tr>
    </thead>
  );
}

// The "Season" select of a screen, by name; "—" while none is chosen.
export function SeasonField({
  id,
  seasons,
  seasonId,
  onChoose,
}: {
  id: string;
  seasons: SeasonRecord[];
  seasonId: number | string | null;
  onChoose: (id: number | string | null) => void;
}) {
  return (
    <SelectField
      id={id}
      label="Season"
      value={seasonId === null ? "" : String(seasonId)}
      onChange={(value) =>
        onChoose(seasons.find((season) => String(season.id) === value)?.id ?? null)
      }
      choices={seasons.map((season) => [String(season.id), season.name])}
    >
      {seasonId === null && <option value="">—</option>}
    </SelectField>
  );
}
