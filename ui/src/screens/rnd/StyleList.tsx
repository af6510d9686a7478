// A list of styles to link to, "No style linked" first.
import type { Choice } from "../../shell/fields";
import { NO_STYLE } from "./rndModel";

interface Props {
  label: string;
  value: string;
  onChange: (value: string) => void;
  choices: readonly Choice[];
}

export function StyleList({ label, value, onChange, choices }: Props) {
  return (
    <select aria-label={label} value={value} onChange={(event) => onChange(event.target.value)}>
      <option value={NO_STYLE}>No style linked</option>
      {choices.map(([id, name]) => (
        <option key={id} value={id}>
          {name}
        </option>
      ))}
    </select>
  );
}
