// Users, sign-in, permissions, modules and the team roster.
import type * as R from "./replies";
import {
  get,
  optionalParam,
  post,
  postAs,
  put,
  putAs,
  seg,
  type Acting,
  type Actor,
  type Id,
} from "./client";

export const modules = () => get<R.ModulesReply>("/modules");
export const toggleModule = (key: string, body: { off: boolean }, actor: Actor) =>
  postAs<R.ModulesReply>(actor, `/modules/${seg(key)}/toggle`, body);

export const users = () => get<R.UsersReply>("/users");
export const createUser = (
  body: { username: string; role: string; password: string; must_change: boolean },
  actor: Actor,
) => postAs<R.UserRecord>(actor, "/users", body);
export const changeUserRole = (id: Id, body: { role: string }, actor: Actor) =>
  putAs<R.UserRecord>(actor, `/users/${seg(id)}`, body);
export const disableUser = (id: Id, actor: Actor) =>
  postAs<R.UserRecord>(actor, `/users/${seg(id)}/disable`);
export const enableUser = (id: Id, actor: Actor) =>
  postAs<R.UserRecord>(actor, `/users/${seg(id)}/enable`);
export const resetUserPassword = (
  id: Id,
  body: { password: string; current_password?: string; must_change?: boolean },
  actor: Actor,
) => postAs<R.UserRecord>(actor, `/users/${seg(id)}/reset-password`, body);
export const can = (actor: Id, module: string, verb: string) =>
  get<R.CanReply>(`/users/me/can?actor=${actor}&module=${module}&verb=${verb}`);

export const session = () => get<R.SessionReply>("/session/me");
export const sessionLogin = (body: { username: string; password: string }) =>
  post<R.SessionReply>("/session/login", body);
export const sessionLogout = () => post<R.SessionReply>("/session/logout");
export const sessionEnable = (actor: Actor) => postAs<R.SessionReply>(actor, "/session/enable");
export const sessionDisable = (actor: Actor) => postAs<R.SessionReply>(actor, "/session/disable");
export const sessionChangePassword = (body: { new_password: string }) =>
  post<R.SessionReply>("/session/change-password", body);

export interface MemberBody {
  display_name: string;
  designation: string;
  band: string;
  joined_date: string | null;
  designer_assignable: boolean;
  designs_count: number;
  user_id: number | null;
  status: string;
  salary_minor?: number | null;
  currency?: string | null;
}
export const teamMembers = (actor?: Id | null) =>
  get<R.MembersReply>(`/team/members${optionalParam("actor", actor)}`);
// A roster body comes with actor_id joined by its builder (memberBody).
export const createTeamMember = (body: Acting<MemberBody>) => post<R.Member>("/team/members", body);
export const updateTeamMember = (id: Id, body: Acting<MemberBody>) =>
  put<R.Member>(`/team/members/${seg(id)}`, body);
export const teamRoleBands = () => get<R.RoleBandsReply>("/team/role-bands");
export const createTeamRoleBand = (
  body: { name: string; salary_minor: number | null; currency: string | null },
  actor: Actor,
) => postAs<R.Band>(actor, "/team/role-bands", body);
export const teamPayGrants = () => get<R.PayGrantsReply>("/team/pay-grants");
// This route reads actor_id always, null when nobody acts.
export const setTeamPayVisibility = (userId: Id, visible: boolean, actor: Actor) =>
  put<R.GrantChange>(`/team/pay-grants/${seg(userId)}`, { actor_id: actor, visible });
