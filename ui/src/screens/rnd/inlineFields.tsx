// A select that sits side by side with other controls in a row, named for
// assistive technology by its accessible name rather than by a label above it.
import type { ReactNode } from "react";
import { ChoiceSelect, type Choice } from "../../shell/fields";

interface InlineProps {
  name: string;
  value: string;
  onChange: (value: string) => void;
}

// A select of `choices`, after any options given as children (such as "No style linked"),
// with a short caption before it when one is given.
export function InlineSelect({
  choices,
  children,
  caption,
  ...field
}: InlineProps & { choices: readonly Choice[]; children?: ReactNode; caption?: string }) {
  const select = (
    <ChoiceSelect
      aria-label={field.name}
      value={field.value}
      onChange={field.onChange}
      choices={choices}
    >
      {children}
    </ChoiceSelect>
  );
  if (caption === undefined) return select;
  return (
    <label className="inline-caption">
      {caption} {select}
    </label>
  );
}
