// Remembered choices in the web view's local storage, every key under "lmr.".
import { useState } from "react";

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

// The stored JSON value, or the fallback when the key is missing, empty or not JSON.
export function readStored<T>(key: string, fallback: T): T {
  const text = storage()?.getItem(key);
  if (text === null || text === undefined || text === "") return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // a full or refused storage loses the remembered choice only
  }
}

export function readText(key: string): string | null {
  return storage()?.getItem(key) ?? null;
}

export function writeText(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // as above
  }
}

export function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // as above
  }
}

export const ACTOR_KEY = "lmr.lab.actorId";
// The label's brand name, shared by the invoices of Orders & Sales and the
// message templates of Marketing.
export const BRAND_NAME_KEY = "lmr.sales.brandName";
// The style the Production screen hands to the Orders & Sales stock tab.
export const STYLE_FILTER_KEY = "lmr.ordersSales.styleFilter";

// A remembered row id: a positive whole number, else none.
export function readStoredId(key: string): number | null {
  const text = readText(key);
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const id = Number(text.trim());
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

// The remembered acting user.
export function readStoredActorId(): number | null {
  return readStoredId(ACTOR_KEY);
}

export function writeStoredActorId(id: number | null): void {
  if (id !== null) writeText(ACTOR_KEY, String(id));
}

// A remembered plain text and its setter, which writes it back at once; the
// fallback stands in for a missing or empty value.
export function useStoredText(key: string, fallback: string): [string, (value: string) => void] {
  const [value, setValue] = useState(() => readText(key) || fallback);
  const set = (next: string) => {
    setValue(next);
    writeText(key, next);
  };
  return [value, set];
}
