// What the area clients share: a route's method and path, its body as the
// route reads it, and its reply typed as the core writes it.
import { apiRequest, type Body } from "../shell/api";

export { buildFormQuery, buildQuery, optionalParam } from "../shell/api";

export type Id = string | number;
export type Filters = Record<string, string | number | boolean | null | undefined>;

// A body with the acting user's id, when there is one (withActor adds it).
export type Acting<T extends object = object> = T & { actor_id?: number };

// A path segment from an id or a key.
export const seg = (value: Id) => String(value);

export const get = <T>(path: string) => apiRequest<T>("GET", path);
export const post = <T>(path: string, body?: object) =>
  apiRequest<T>("POST", path, body as Body | undefined);
export const put = <T>(path: string, body?: object) =>
  apiRequest<T>("PUT", path, body as Body | undefined);
export const del = <T>(path: string, body?: object) =>
  apiRequest<T>("DELETE", path, body as Body | undefined);
