// A yes-or-no question asked before an action that cannot be taken back.
// The "no" button (Cancel unless named) holds the focus, so Enter or Escape
// leaves everything as it was.
import { useCallback, useRef, useState, type ReactNode } from "react";
import type { Ask, Question } from "./confirmations";

interface Pending {
  question: string;
  confirmLabel: string;
  cancelLabel: string;
  answer: (yes: boolean) => void;
}

export function useConfirm(): [
  ReactNode,
  (question: string, confirmLabel?: string, cancelLabel?: string) => Promise<boolean>,
] {
  const [pending, setPending] = useState<Pending | null>(null);
  const answered = useRef(false);

  const ask = useCallback(
    (question: string, confirmLabel = "Go ahead", cancelLabel = "Cancel") =>
      new Promise<boolean>((resolve) => {
        answered.current = false;
        setPending({
          question,
          confirmLabel,
          cancelLabel,
          answer: (yes) => {
            if (answered.current) return;
            answered.current = true;
            setPending(null);
            resolve(yes);
          },
        });
      }),
    [],
  );

  const dialog = pending && (
    <div className="backdrop" onClick={() => pending.answer(false)}>
      <div
        className="confirm-view"
        role="alertdialog"
        aria-modal="true"
        aria-label="Please confirm"
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => {
          if (event.key === "Escape") pending.answer(false);
        }}
      >
        <p>{pending.question}</p>
        <div className="row">
          <button
            type="button"
            className="btn small ghost"
            autoFocus
            onClick={() => pending.answer(false)}
          >
            {pending.cancelLabel}
          </button>
          <button type="button" className="btn small" onClick={() => pending.answer(true)}>
            {pending.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
  return [dialog, ask];
}

// The same dialog asked with one of the questions of confirmations.ts.
export function useAsk(): [ReactNode, Ask] {
  const [dialog, confirm] = useConfirm();
  const ask = useCallback(
    (question: Question) => confirm(question.text, question.yes, question.no),
    [confirm],
  );
  return [dialog, ask];
}
