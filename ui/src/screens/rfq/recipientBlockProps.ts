// What a recipient's block shows and the handlers it calls; its job chat takes
// the thread part of the same props.
import type { QuoteForm, Recipient, Thread } from "./rfqModel";

export interface BlockProps {
  recipient: Recipient;
  currency: string | null;
  service: boolean;
  busy: boolean;
  outcome: string;
  onOutcome: (status: string) => void;
  onRecord: () => void;
  quote: QuoteForm;
  onQuote: (change: Partial<QuoteForm>) => void;
  onRecordQuote: () => void;
  canApprove: boolean;
  onRetry: () => void;
  onAbandon: () => void;
  packetType: string;
  orderKind: string;
  onOrderKind: (kind: string) => void;
  onOrder: () => void;
  thread: Thread | null;
  onThread: () => void;
  draft: string;
  onDraft: (text: string) => void;
  onPost: () => void;
}
