// Types of standin.mjs, for TypeScript tests that start the service stand-in.

export interface StandInFault {
  /** Exact path, or a prefix when it ends in "*". */
  path: string;
  method?: string;
  kind: "status" | "malformed" | "drop" | "stall" | "truncate" | "delay" | "hold" | "drip" | "stream";
  status?: number;
  body?: unknown;
  contentType?: string;
  /**
   * Bytes of the real answer sent before a stall or a truncation; bytes per drip; the
   * whole length of a stream.
   */
  bytes?: number;
  /** Milliseconds a delayed answer waits; milliseconds between drips. */
  ms?: number;
  /** How many requests the fault applies to; all when absent. */
  times?: number;
}

export interface StandInRequest {
  seq: number;
  at: string;
  method: string;
  path: string;
  query: string;
  headers: Record<string, string>;
  body: string;
}

export interface StandIn {
  port: number;
  /** http://localhost:<port>, the origin to point the program at. */
  origin: string;
  fault(fault: StandInFault): Promise<unknown>;
  clearFaults(): Promise<unknown>;
  /** Requests kept by a "hold" fault. */
  heldCount(): Promise<number>;
  /** Answers every held request; resolves to how many there were. */
  releaseHeld(): Promise<number>;
  log(): Promise<StandInRequest[]>;
  clearLog(): Promise<unknown>;
  publishRelease(manifest: unknown): Promise<unknown>;
  withdrawRelease(): Promise<unknown>;
  /** Serves the bytes at /downloads/<name>; resolves to the full URL. */
  putFile(name: string, bytes: Uint8Array | string): Promise<string>;
  settings(values: { shareLimitBytes?: number; feedbackPerMinute?: number }): Promise<unknown>;
  advanceClock(ms: number): Promise<unknown>;
  addHandoff(token: string): Promise<unknown>;
  reply(hardwareId: string, body: string, status?: string): Promise<unknown>;
  revoke(what: { installation_id?: string; device_tokens?: boolean }): Promise<unknown>;
  state(): Promise<Record<string, unknown>>;
  reset(): Promise<unknown>;
  stop(): Promise<void>;
}

export function startStandIn(): Promise<StandIn>;
