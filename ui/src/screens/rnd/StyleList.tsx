// A list of styles to link to, "No style linked" first.
import { ChoiceSelect, type Choice } from "../../shell/fields";
import { NO_STYLE } from "./rndModel";

interface Props {
  label: string;
  value: string;
  onChange: (value: string) => void;
  choices: readonly Choice[];
}

export function StyleList({ label, value, onChange, choices }: Props) {
  return (
    <ChoiceSelect aria-label={label} value={value} onChange={onChange} choices={choices}>
      <option value={NO_STYLE}>No style linked</option>
    </ChoiceSelect>
  );
}
