import { invokeDesktop } from "../model/bridge";

/*
 * The one HTTP shape the service clients speak: a subset of the page's own `fetch`, so the
 * host's HTTP group, the page's fetch and test fakes all fit.
 */

export interface HttpRequest {
  readonly method?: string;
  readonly headers?: Readonly<Record<string, string>>;
  readonly body?: string;
}

export interface HttpResponse {
  readonly status: number;
  readonly ok: boolean;
  readonly headers: { get(name: string): string | null };
  text(): Promise<string>;
  json(): Promise<unknown>;
}

/** Resolves with the answer, whatever its status; rejects when no answer came. */
export type HttpFetch = (url: string, request?: HttpRequest) => Promise<HttpResponse>;

interface SentHead {
  readonly status: number;
  readonly headers: readonly (readonly [string, string])[];
}

/** An answer whose body has already arrived whole. */
export function bufferedResponse(
  status: number,
  headers: readonly (readonly [string, string])[],
  body: string,
): HttpResponse {
  return {
    status,
    ok: status >= 200 && status <= 299,
    headers: {
      get(name) {
        const wanted = name.toLowerCase();
        const values = headers.filter(([key]) => key.toLowerCase() === wanted).map(([, value]) => value);
        return values.length === 0 ? null : values.join(", ");
      },
    },
    text: async () => body,
    json: async () => JSON.parse(body) as unknown,
  };
}

/** A host call's failure (an error string) as an Error with that text. */
export function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/**
 * The longest a request through the host may take, answer included. The host gives up
 * on a stalled transfer by itself, but an answer that trickles in just fast enough would
 * otherwise keep the page waiting for as long as the service likes.
 */
export const PAGE_HTTP_DEADLINE_MS = 60_000;

/** The host's failure for an answer beyond what it reads. */
const ANSWER_TOO_LARGE = "the answer is too large";

/** The service answered, with more than the host reads: reached, but not usable. */
export class AnswerTooLargeError extends Error {}

function hostFailure(reason: unknown): Error {
  const error = asError(reason);
  return error.message === ANSWER_TOO_LARGE ? new AnswerTooLargeError(error.message, { cause: reason }) : error;
}

async function exchange(url: string, request: HttpRequest, started: (rid: number) => void): Promise<HttpResponse> {
  const rid = await invokeDesktop<number>("host.http.fetch", {
    url,
    method: request.method ?? "GET",
    headers: Object.entries(request.headers ?? {}),
    body: request.body ?? null,
  });
  started(rid);
  const head = await invokeDesktop<SentHead>("host.http.fetch_send", { rid });
  const body = await invokeDesktop<string>("host.http.fetch_read_body", { rid });
  return bufferedResponse(head.status, head.headers, body);
}

/**
 * HTTP through the desktop host, which sends only to the service origins and only from
 * the main window. The body is read at once, so the host forgets the request. A request
 * still unanswered at the deadline is cancelled in the host and fails here.
 */
export const hostFetch: HttpFetch = (url, request = {}) =>
  new Promise((resolve, reject) => {
    let rid: number | undefined;
    let settled = false;
    // The host's worker stops reading as soon as it hears of the cancel.
    const cancel = (id: number) => void invokeDesktop("host.http.fetch_cancel", { rid: id }).catch(() => undefined);
    const timer = setTimeout(() => {
      settled = true;
      if (rid !== undefined) cancel(rid);
      reject(new Error(`no answer within ${PAGE_HTTP_DEADLINE_MS / 1000} s`));
    }, PAGE_HTTP_DEADLINE_MS);
    exchange(url, request, (id) => {
      rid = id;
      if (settled) cancel(id);
    }).then(
      (response) => {
        clearTimeout(timer);
        if (!settled) resolve(response);
      },
      (reason: unknown) => {
        clearTimeout(timer);
        if (!settled) reject(hostFailure(reason));
      },
    );
  });
