// Labelled form fields and a table's head, as the screens' forms draw them:
// the label above, the control full width, the values as typed.
import { Children, isValidElement, type ReactNode, type SelectHTMLAttributes } from "react";
import type { SeasonRecord } from "../api/replies";
import { boxEvents } from "./numberBox";

// A choice's stored value and the words shown for it; a bare text is both.
export type Choice = readonly [value: string, label: string];
export type ChoiceLike = Choice | string;

function asChoice(choice: ChoiceLike): Choice {
  return typeof choice === "string" ? [choice, choice] : choice;
}

// The values of the <option> elements given as children (a placeholder such as "Choose…").
function childValues(children: ReactNode): string[] {
  const values: string[] = [];
  Children.forEach(children, (child) => {
    if (!isValidElement<{ value?: unknown; children?: unknown }>(child)) return;
    const { value, children: words } = child.props;
    if (value !== undefined) values.push(String(value));
    else if (typeof words === "string") values.push(words);
  });
  return values;
}

// The choices a select lists for `value`: the stored value as it is ("—" for
// an empty one) ahead of the others when neither they nor the options given
// beside them hold it, so that the select shows what is stored and choosing
// any other entry is a change.
export function choicesShowing(
  value: string,
  choices: readonly ChoiceLike[],
  offered: readonly string[] = [],
): Choice[] {
  const list = choices.map(asChoice);
  if (offered.includes(value) || list.some(([choice]) => choice === value)) return list;
  return [[value, value === "" ? "—" : value], ...list];
}

// A select of `choices`, after any options given as children, that shows the
// stored value whatever it is (choicesShowing).
export function ChoiceSelect({
  value,
  choices,
  onChange,
  children,
  disabledValues = [],
  ...attributes
}: Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange"> & {
  value: string;
  choices: readonly ChoiceLike[];
  onChange: (value: string) => void;
  disabledValues?: readonly string[];
}) {
  return (
    <select {...attributes} value={value} onChange={(event) => onChange(event.target.value)}>
      {children}
      {choicesShowing(value, choices, childValues(children)).map(([choice, label]) => (
        <option key={choice} value={choice} disabled={disabledValues.includes(choice)}>
          {label}
        </option>
      ))}
    </select>
  );
}

interface FieldProps {
  id: string;
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
}

// A labelled ChoiceSelect, after any options given as children (such as "Choose…").
export function SelectField({
  choices,
  children,
  disabledValues = [],
  ...field
}: FieldProps & {
  choices: readonly ChoiceLike[];
  children?: ReactNode;
  disabledValues?: string[];
}) {
  return (
    <div className="field">
      <label htmlFor={field.id}>{field.label}</label>
      <ChoiceSelect
        id={field.id}
        value={field.value}
        onChange={field.onChange}
        choices={choices}
        disabledValues={disabledValues}
      >
        {children}
      </ChoiceSelect>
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
  // money reader reads. A "number" box hands over UNREAD_NUMBER for a text the
  // browser cannot read (see numberBox).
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
        {...boxEvents(field.value, field.onChange)}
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
