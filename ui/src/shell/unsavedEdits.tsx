// Which parts of the open pack hold edits not saved yet. Every editable copy
// of the Lab (useSyncedCopy) inside an UnsavedScope reports whether it
// differs from what was saved; the screen names the scopes that do before
// anything drops them, and the browser asks before a reload or a close.
import { createContext, useContext, useEffect, useId, useState, type ReactNode } from "react";

export class UnsavedEdits {
  // Scope → the copies in it holding edits; scopes in the order they appeared.
  private readonly edited = new Map<string, Set<string>>();

  mark(scope: string, copy: string, changed: boolean) {
    let copies = this.edited.get(scope);
    if (!copies) this.edited.set(scope, (copies = new Set()));
    if (changed) copies.add(copy);
    else copies.delete(copy);
  }

  // The scopes holding edits, in screen order.
  sections(): string[] {
    return [...this.edited].filter(([, copies]) => copies.size > 0).map(([scope]) => scope);
  }
}

const EditsContext = createContext<UnsavedEdits | null>(null);
const ScopeContext = createContext<string | null>(null);

// The screen's register of unsaved edits; while any are held, a reload or a
// closed window is asked about by the browser (its own dialog: a page may not
// show one of its own then).
export function useUnsavedEdits(): UnsavedEdits {
  const [edits] = useState(() => new UnsavedEdits());
  useEffect(() => {
    const warn = (event: BeforeUnloadEvent) => {
      if (edits.sections().length === 0) return;
      event.preventDefault();
      // Older engines ask only when a return value is set.
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", warn);
    return () => window.removeEventListener("beforeunload", warn);
  }, [edits]);
  return edits;
}

export function UnsavedEditsProvider({
  edits,
  children,
}: {
  edits: UnsavedEdits;
  children: ReactNode;
}) {
  return <EditsContext.Provider value={edits}>{children}</EditsContext.Provider>;
}

// The copies below report their edits under `name`, the name the question
// shows, to `edits` when given, else to the register of the provider above.
export function UnsavedScope({
  name,
  edits,
  children,
}: {
  name: string;
  edits?: UnsavedEdits;
  children: ReactNode;
}) {
  const scoped = <ScopeContext.Provider value={name}>{children}</ScopeContext.Provider>;
  return edits ? <EditsContext.Provider value={edits}>{scoped}</EditsContext.Provider> : scoped;
}

// The register the copies here report to, if any.
export function useEditsRegister(): UnsavedEdits | null {
  return useContext(EditsContext);
}

// The name the copies here report their edits under, if any.
export function useScopeName(): string | null {
  return useContext(ScopeContext);
}

// Whether a copy here reports its edits at all.
export function useTracksEdits(): boolean {
  const edits = useContext(EditsContext);
  const scope = useContext(ScopeContext);
  return edits !== null && scope !== null;
}

// Reports whether this copy holds edits; forgotten when the copy goes.
export function useReportEdits(changed: boolean) {
  const edits = useContext(EditsContext);
  const scope = useContext(ScopeContext);
  const copy = useId();
  useEffect(() => {
    if (!edits || scope === null) return;
    edits.mark(scope, copy, changed);
    return () => edits.mark(scope, copy, false);
  }, [edits, scope, copy, changed]);
}
