// The number box every screen draws. For a text it cannot read ("48e", "-",
// "1e+") the browser hands over "" with `validity.badInput` set, which would
// read as a blank and clear the stored value; the box keeps UNREAD_NUMBER for
// it instead, which every reader refuses, naming the field.
import type { InputHTMLAttributes } from "react";
import { UNREAD_NUMBER } from "../api/money";

// What a box holds as text: its value, or UNREAD_NUMBER when the browser
// could not read what was typed (only a number box ever can).
export function boxText(input: HTMLInputElement): string {
  return input.validity.badInput ? UNREAD_NUMBER : input.value;
}

// The value and handlers of a box holding `text`, for an <input> of any type.
// The value shown for UNREAD_NUMBER is "", as the browser reports it, so the
// typed text stays in the box. Every input event is heard, not only those
// that change the value the browser reports: typing "-" into an empty box
// reports "" before and after, and only `badInput` tells it from a blank.
export function boxEvents(text: string, onText: (text: string) => void) {
  const take = (event: { currentTarget: HTMLInputElement }) => onText(boxText(event.currentTarget));
  return { value: text === UNREAD_NUMBER ? "" : text, onChange: take, onInput: take };
}

type BoxProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange"> & {
  value: string;
  onText: (text: string) => void;
};

// An <input type="number"> holding `value`, handing each text to `onText`.
export function NumberBox({ value, onText, ...attributes }: BoxProps) {
  return <input {...attributes} type="number" {...boxEvents(value, onText)} />;
}
