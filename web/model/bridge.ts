import { HOST_INTERFACE_KEY, type HostInterface } from "./hostInterface";

function findHost(): HostInterface | undefined {
  if (typeof window === "undefined") return undefined;
  const host = (window as unknown as Record<string, unknown>)[HOST_INTERFACE_KEY];
  return host && typeof host === "object" ? (host as HostInterface) : undefined;
}

function queryHas(name: string): boolean {
  if (typeof window === "undefined" || !window.location) return false;
  return new URLSearchParams(window.location.search).has(name);
}

const host = findHost();

/** True when the page runs inside the desktop host. */
export const isDesktop: boolean = host !== undefined;
/** The page was opened as the overlay window ("?overlay"). */
export const isOverlayWindow: boolean = queryHas("overlay");
/** The page was opened as the arcade window ("?arcade"). */
export const isArcadeWindow: boolean = queryHas("arcade");

export const NOT_IN_DESKTOP = "Only available in the desktop app.";

export type JsonArgs = Record<string, unknown>;

/**
 * Calls a native command. A `text` for a command that reads one (a file's contents) is
 * handed over beside the arguments as it is: written out and read back as JSON, a
 * megabyte of text would hold up the page and the host for a tenth of a second.
 */
export function invokeDesktop<T = unknown>(command: string, args?: JsonArgs, text?: string): Promise<T> {
  if (!host) return Promise.reject(new Error(NOT_IN_DESKTOP));
  return host.invoke(command, args ?? {}, text) as Promise<T>;
}

/** Like invokeDesktop, but any failure resolves with no value. */
export async function invokeQuiet<T = unknown>(
  command: string,
  args?: JsonArgs,
): Promise<T | undefined> {
  try {
    return await invokeDesktop<T>(command, args);
  } catch {
    return undefined;
  }
}

/**
 * Subscribes to an application event. Returns at once; an unsubscribe that comes
 * before the host has confirmed the registration removes the listener on arrival.
 */
export function listenApp<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  if (!host) return () => {};
  let cancelled = false;
  let remove: (() => void) | undefined;
  let registration: Promise<() => void>;
  try {
    registration = host.listen(event, (payload) => handler(payload as T));
  } catch {
    return () => {};
  }
  registration.then(
    (removal) => {
      if (cancelled) removal();
      else remove = removal;
    },
    () => {},
  );
  return () => {
    cancelled = true;
    const removal = remove;
    remove = undefined;
    removal?.();
  };
}

/** Sends an event to the windows with that label; never fails. */
export function emitToQuiet(label: string, event: string, payload: unknown): void {
  if (!host) return;
  try {
    host.emitTo(label, event, payload).catch(() => {});
  } catch {
    // A failed send is ignored.
  }
}

export function appVersion(): Promise<string> {
  if (!host) return Promise.resolve("dev");
  return host.version();
}

/** 16 lower-case hexadecimal digits from 8 cryptographically strong random bytes. */
export function newId(): string {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  let id = "";
  for (const byte of bytes) id += byte.toString(16).padStart(2, "0");
  return id;
}
