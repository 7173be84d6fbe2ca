/**
 * The page interface object that the desktop host injects into every page it loads,
 * as `window.__TARVEX__`. Only the bridge module talks to it.
 */
export interface HostInterface {
  /**
   * Calls a native command or host operation; rejects with the error string. A `text`
   * goes beside the arguments as it is, for the commands that read one.
   */
  invoke(command: string, args: Record<string, unknown>, text?: string): Promise<unknown>;
  /** Registers an event listener; resolves with its removal function. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /** Sends an event to the windows with the given label. */
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
  /** The application version of the compiled-in configuration. */
  version(): Promise<string>;
}

export const HOST_INTERFACE_KEY = "__TARVEX__";

declare global {
  interface Window {
    __TARVEX__?: HostInterface;
  }
}
