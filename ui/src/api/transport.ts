// The one request function through which every screen reaches the core.
import { desktopBridge } from "../bridge/handler";

export type Method = "GET" | "POST" | "PUT" | "DELETE";
export type Body = Record<string, unknown>;

export class ApiError extends Error {
  code?: string;
  constructor(code: string | undefined, message: string) {
    super(message);
    this.name = "ApiError";
    if (code !== undefined) this.code = code;
  }
}

export function isDesktopShell(): boolean {
  return desktopBridge() !== undefined;
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
let bridgeInvoke: Promise<Invoke> | undefined;

// The bridge module is loaded on first use, only inside the desktop program.
export function loadInvoke(): Promise<Invoke> {
  bridgeInvoke ??= import("../bridge/core").then((module) => module.invoke as Invoke);
  return bridgeInvoke;
}

function textOf(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

// A refusal of api_call: the JSON of an error object, or a plain sentence.
export function errorFromRejection(rejection: unknown): unknown {
  if (typeof rejection !== "string") return rejection;
  try {
    const parsed: unknown = JSON.parse(rejection);
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
      const record = parsed as Record<string, unknown>;
      const message = textOf(record.message);
      if (message !== undefined) return new ApiError(textOf(record.code), message);
    }
  } catch {
    // not JSON: the text itself is the message
  }
  return new ApiError(undefined, rejection);
}

// An HTTP reply outside 2xx as an ApiError.
export function errorFromHttpReply(status: number, reply: unknown): ApiError {
  if (reply && typeof reply === "object") {
    const error = (reply as Record<string, unknown>).error;
    if (error && typeof error === "object") {
      const record = error as Record<string, unknown>;
      return new ApiError(textOf(record.code), textOf(record.message) || `API ${status}`);
    }
  }
  return new ApiError(undefined, `API ${status}`);
}

// Resolves with the reply body as the route writes it, `T` (an empty body as null).
export async function apiRequest<T = unknown>(
  method: Method,
  path: string,
  body?: Body,
): Promise<T> {
  if (isDesktopShell()) {
    const invoke = await loadInvoke();
    const args: Record<string, unknown> = { method, path: `/api/v1${path}` };
    if (body !== undefined) args.body = body;
    try {
      return await invoke<T>("api_call", args);
    } catch (rejection) {
      throw errorFromRejection(rejection);
    }
  }
  const response = await fetch(`/api/v1${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: unknown;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  if (response.status < 200 || response.status > 299)
    throw errorFromHttpReply(response.status, parsed);
  if (!text) return null as T;
  if (parsed === null && text.trim() !== "null")
    throw new ApiError(undefined, `API ${response.status}`);
  return parsed as T;
}

type QueryValue = string | number | boolean | null | undefined;

// "?a=1&b=x%20y" from the entries that are present and not empty text.
export function buildQuery(filters: Record<string, QueryValue> = {}): string {
  const pairs: string[] = [];
  for (const [name, value] of Object.entries(filters)) {
    if (value === undefined || value === null || value === "") continue;
    pairs.push(`${name}=${encodeURIComponent(String(value))}`);
  }
  return pairs.length ? `?${pairs.join("&")}` : "";
}

// The same with form encoding (blanks as "+").
export function buildFormQuery(filters: Record<string, QueryValue> = {}): string {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(filters)) {
    if (value === undefined || value === null || value === "") continue;
    params.append(name, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : "";
}

// "?name=value" when a value is given, URI-encoded.
export function optionalParam(name: string, value: QueryValue): string {
  if (value === undefined || value === null || value === "") return "";
  return `?${name}=${encodeURIComponent(String(value))}`;
}
