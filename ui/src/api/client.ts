// What the area clients share: a route's method and path, its body as the
// route reads it, and its reply typed as the core writes it.
import { apiRequest, type Body } from "./transport";

export { buildFormQuery, buildQuery, optionalParam } from "./transport";

export type Id = string | number;
export type Filters = Record<string, string | number | boolean | null | undefined>;

// The acting user's id, or null when nobody acts.
export type Actor = number | null;

// A body with the acting user's id, when there is one.
export type Acting<T extends object = object> = T & { actor_id?: number };

// The one place a request names who acts: actor_id joins the body last; with
// nobody acting the key is left out, as the routes read an absent actor.
export function joinActor<T extends object>(body: T, actor: Actor): Acting<T> {
  return actor === null ? { ...body } : { ...body, actor_id: actor };
}

// A path segment from an id or a key.
export const seg = (value: Id) => String(value);

export const get = <T>(path: string) => apiRequest<T>("GET", path);
export const post = <T>(path: string, body?: object) =>
  apiRequest<T>("POST", path, body as Body | undefined);
export const put = <T>(path: string, body?: object) =>
  apiRequest<T>("PUT", path, body as Body | undefined);
export const del = <T>(path: string, body?: object) =>
  apiRequest<T>("DELETE", path, body as Body | undefined);

// A route that records who acts: its body with actor_id joined.
export const postAs = <T>(actor: Actor, path: string, body: object = {}) =>
  post<T>(path, joinActor(body, actor));
export const putAs = <T>(actor: Actor, path: string, body: object = {}) =>
  put<T>(path, joinActor(body, actor));
export const delAs = <T>(actor: Actor, path: string, body: object = {}) =>
  del<T>(path, joinActor(body, actor));
