// One inbox store per signed-in session generation: started while signed in, stopped when the
// sign-in ends or the store is replaced.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { Session } from "../auth/session";
import type { SessionSnapshot } from "../auth/session-core";
import { createInboxStore, type InboxSnapshot, type InboxStore } from "../stores/inboxStore";

const IDLE_INBOX: InboxSnapshot = Object.freeze({
  phase: "idle",
  data: null,
  error: null,
  marking: false,
  notice: null,
  lastReceipts: Object.freeze([]),
});
const subscribeNowhere = () => () => undefined;
const idleInbox = () => IDLE_INBOX;

export function useShellInbox(session: Session, snapshot: SessionSnapshot): { store: InboxStore | null; inbox: InboxSnapshot } {
  const signedIn = snapshot.phase === "authenticated";
  const { generation } = snapshot;
  const store = useMemo(
    () => (signedIn ? createInboxStore(session, generation) : null),
    [session, signedIn, generation],
  );

  useEffect(() => {
    if (store === null) return undefined;
    void store.start();
    return () => store.stop();
  }, [store]);

  const inbox = useSyncExternalStore(store?.subscribe ?? subscribeNowhere, store?.getSnapshot ?? idleInbox);
  return { store, inbox };
}
