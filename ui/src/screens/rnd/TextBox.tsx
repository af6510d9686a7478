// An input without a visible label: named for assistive technology, with its
// placeholder as the hint; "amount" asks for a decimal keypad.
interface Props {
  label: string;
  placeholder?: string;
  value: string;
  onChange: (value: string) => void;
  kind?: "text" | "amount" | "date";
}

export function TextBox({ label, placeholder, value, onChange, kind = "text" }: Props) {
  return (
    <input
      aria-label={label}
      placeholder={placeholder}
      type={kind === "date" ? "date" : "text"}
      inputMode={kind === "amount" ? "decimal" : undefined}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}
