// Users, sign-in, permissions, modules and the team roster.
import type * as R from "../shell/replies";
import { get, optionalParam, post, put, seg, type Acting, type Id } from "./client";

export const modules = () => get<R.ModulesReply>("/modules");
export const toggleModule = (key: string, body: Acting<{ off: boolean }>) =>
  post<R.ModulesReply>(`/modules/${seg(key)}/toggle`, body);

export const users = () => get<R.UsersReply>("/users");
export const createUser = (
  body: Acting<{ username: string; role: string; password: string; must_change: boolean }>,
) => post<R.UserRecord>("/users", body);
export const changeUserRole = (id: Id, body: Acting<{ role: string }>) =>
  put<R.UserRecord>(`/users/${seg(id)}`, body);
export const disableUser = (id: Id, body: Acting) =>
  post<R.UserRecord>(`/users/${seg(id)}/disable`, body);
export const enableUser = (id: Id, body: Acting) =>
  post<R.UserRecord>(`/users/${seg(id)}/enable`, body);
export const resetUserPassword = (
  id: Id,
  body: Acting<{ password: string; current_password?: string; must_change?: boolean }>,
) => post<R.UserRecord>(`/users/${seg(id)}/reset-password`, body);
export const can = (actor: Id, module: string, verb: string) =>
  get<R.CanReply>(`/users/me/can?actor=${actor}&module=${module}&verb=${verb}`);

export const session = () => get<R.SessionReply>("/session/me");
export const sessionLogin = (body: { username: string; password: string }) =>
  post<R.SessionReply>("/session/login", body);
export const sessionLogout = () => post<R.SessionReply>("/session/logout");
export const sessionEnable = (body: Acting) => post<R.SessionReply>("/session/enable", body);
export const sessionDisable = (body: Acting) => post<R.SessionReply>("/session/disable", body);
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
export const createTeamMember = (body: Acting<MemberBody>) => post<R.Member>("/team/members", body);
export const updateTeamMember = (id: Id, body: Acting<MemberBody>) =>
  put<R.Member>(`/team/members/${seg(id)}`, body);
export const teamRoleBands = () => get<R.RoleBandsReply>("/team/role-bands");
export const createTeamRoleBand = (
  body: Acting<{ name: string; salary_minor: number | null; currency: string | null }>,
) => post<R.Band>("/team/role-bands", body);
export const teamPayGrants = () => get<R.PayGrantsReply>("/team/pay-grants");
export const setTeamPayVisibility = (
  userId: Id,
  body: { visible: boolean; actor_id: number | null },
) => put<R.GrantChange>(`/team/pay-grants/${seg(userId)}`, body);
