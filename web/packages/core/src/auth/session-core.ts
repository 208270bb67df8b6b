// The session's state and its generations: every transition takes a new generation, forgets the
// token and aborts every request of the old one.
import { errorRecord, supersededError, type ErrorRecord, type RoleSessionError } from "../errors";
import type { SessionSchool, SessionUser } from "./identity";

export type SessionPhase = "anonymous" | "signing-in" | "restoring" | "authenticated";

export interface SessionSnapshot {
  readonly phase: SessionPhase;
  readonly generation: number;
  readonly user: SessionUser | null;
  readonly school: SessionSchool | null;
  readonly error: ErrorRecord | null;
  readonly restorable?: true;
}

export interface SessionCore {
  readonly inFlight: Set<AbortController>;
  token: string | undefined;
  readonly generation: number;
  snapshot(): SessionSnapshot;
  subscribe(listener: () => void): () => void;
  publish(snapshot: Omit<SessionSnapshot, "restorable"> & { restorable?: boolean }): void;
  newGeneration(phase: SessionPhase, error?: RoleSessionError | ErrorRecord | null, restorable?: boolean): number;
  isCurrent(generation: number): boolean;
  /** Throws `supersededError` when `generation` is no longer current. */
  checkGeneration(generation: number): void;
}

function freezeSnapshot(
  snapshot: Omit<SessionSnapshot, "restorable" | "error"> & {
    error: RoleSessionError | ErrorRecord | null;
    restorable?: boolean;
  },
): SessionSnapshot {
  const frozen: {
    phase: SessionPhase;
    generation: number;
    user: SessionUser | null;
    school: SessionSchool | null;
    error: ErrorRecord | null;
    restorable?: true;
  } = {
    phase: snapshot.phase,
    generation: snapshot.generation,
    user: snapshot.user,
    school: snapshot.school,
    error: snapshot.error === null ? null : errorRecord(snapshot.error),
  };
  if (snapshot.restorable === true) frozen.restorable = true;
  return Object.freeze(frozen);
}

export function createSessionCore(): SessionCore {
  let generation = 0;
  let current = freezeSnapshot({ phase: "anonymous", generation: 0, user: null, school: null, error: null });
  const listeners = new Set<() => void>();
  const inFlight = new Set<AbortController>();

  const publish: SessionCore["publish"] = (snapshot) => {
    current = freezeSnapshot(snapshot);
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch {
        // One broken listener must not keep the others from the new state.
      }
    }
  };

  const core: SessionCore = {
    inFlight,
    token: undefined,
    get generation() {
      return generation;
    },
    snapshot: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    publish,
    newGeneration(phase, error = null, restorable = false) {
      generation += 1;
      const mine = generation;
      core.token = undefined;
      const controllers = [...inFlight];
      inFlight.clear();
      for (const controller of controllers) controller.abort();
      if (generation === mine) {
        publish({ phase, generation: mine, user: null, school: null, error, restorable });
      }
      return mine;
    },
    isCurrent: (candidate) => candidate === generation,
    checkGeneration(candidate) {
      if (candidate !== generation) throw supersededError();
    },
  };
  return core;
}
