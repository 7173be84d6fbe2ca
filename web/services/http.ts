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
 * HTTP through the desktop host, which sends only to the service origins and only from
 * the main window. The body is read at once, so the host forgets the request.
 */
export const hostFetch: HttpFetch = async (url, request = {}) => {
  try {
    const rid = await invokeDesktop<number>("host.http.fetch", {
      url,
      method: request.method ?? "GET",
      headers: Object.entries(request.headers ?? {}),
      body: request.body ?? null,
    });
    const head = await invokeDesktop<SentHead>("host.http.fetch_send", { rid });
    const body = await invokeDesktop<string>("host.http.fetch_read_body", { rid });
    return bufferedResponse(head.status, head.headers, body);
  } catch (reason) {
    throw asError(reason);
  }
};
