import { useCallback, useSyncExternalStore } from "react";

export type Listener = () => void;
export type Updater<T> = (current: T) => T;

export interface Store<T> {
  get(): T;
  set(next: T | Updater<T>): void;
  subscribe(listener: Listener): () => void;
}

/**
 * An observable value. Listeners run synchronously, in insertion order, whenever a
 * value that is not identical (Object.is) to the current one is set. Records are
 * compared by identity, so writers replace them instead of changing them in place.
 */
export function createStore<T>(initial: T): Store<T> {
  let value = initial;
  // A Set keeps insertion order, holds a function once, and a pass over it sees
  // listeners added during the pass and skips those removed before their turn.
  const listeners = new Set<Listener>();
  return {
    get: () => value,
    set(next) {
      const resolved =
        typeof next === "function" ? (next as Updater<T>)(value) : (next as T);
      if (Object.is(resolved, value)) return;
      value = resolved;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** Subscribes the component to the store and returns the selected part of its value. */
export function useStore<T, S>(store: Store<T>, selector: (value: T) => S): S {
  const getSnapshot = useCallback(() => selector(store.get()), [store, selector]);
  return useSyncExternalStore(store.subscribe, getSnapshot, getSnapshot);
}
