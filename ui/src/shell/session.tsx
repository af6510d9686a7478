// The one session state of the page: whether sign-in is on, who is signed in.
import * as peopleApi from "../api/people";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import type { SessionReply, UserRecord } from "../api/replies";
import { orElse } from "./request";

export interface SessionState {
  enabled: boolean;
  user: UserRecord | null;
  mustChange: boolean;
}

export interface SessionHandle {
  state: SessionState | null;
  refresh: () => Promise<void>;
  signOut: () => Promise<void>;
}

const signedOff: SessionState = { enabled: false, user: null, mustChange: false };
const outside: SessionHandle = {
  state: signedOff,
  refresh: async () => {},
  signOut: async () => {},
};
const SessionContext = createContext<SessionHandle>(outside);

export function sessionFromReply(reply: SessionReply | null): SessionState {
  const user = reply?.user && typeof reply.user === "object" ? reply.user : null;
  return { enabled: reply?.enabled === true, user, mustChange: reply?.must_change === true };
}

export function SessionProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<SessionState | null>(null);
  const refresh = useCallback(async () => {
    setState(await orElse(async () => sessionFromReply(await peopleApi.session()), signedOff));
  }, []);
  const signOut = useCallback(async () => {
    // The session is read again either way.
    await orElse(() => peopleApi.sessionLogout(), null);
    await refresh();
  }, [refresh]);
  useEffect(() => {
    void refresh();
  }, [refresh]);
  const value = useMemo(() => ({ state, refresh, signOut }), [state, refresh, signOut]);
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}

export function useSession(): SessionHandle {
  return useContext(SessionContext);
}
