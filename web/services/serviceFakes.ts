import { bufferedResponse, type HttpFetch, type HttpRequest, type HttpResponse } from "./http";

/*
 * Stand-ins for the service clients' tests: an HTTP function that records each request
 * and answers from a script, and answers built from a status and a body.
 */

export interface SentRequest {
  readonly url: string;
  readonly path: string;
  readonly method: string;
  readonly headers: Readonly<Record<string, string>>;
  /** The body parsed as JSON, or the text when it is not JSON. */
  readonly body: unknown;
}

/** A JSON answer; `text` gives the body exactly, labelled with `contentType`. */
export function answer(
  status: number,
  body?: unknown,
  { text, contentType = "application/json" }: { text?: string; contentType?: string } = {},
): HttpResponse {
  const bodyText = text ?? (body === undefined ? "" : JSON.stringify(body));
  return bufferedResponse(status, [["Content-Type", contentType]], bodyText);
}

/** What a scripted request gets: an answer, or a failure to reach the service. */
export type Reply = HttpResponse | Error | Promise<HttpResponse>;
export type Route = (request: SentRequest) => Reply;

function parseBody(body: string | undefined): unknown {
  if (body === undefined) return undefined;
  try {
    return JSON.parse(body) as unknown;
  } catch {
    return body;
  }
}

export class FakeHttp {
  readonly sent: SentRequest[] = [];
  /** Replies used once each, before the routes, by path. */
  private readonly scripted = new Map<string, Reply[]>();

  constructor(private readonly route: Route) {}

  readonly fetch: HttpFetch = async (url: string, request: HttpRequest = {}) => {
    const parsed = new URL(url);
    const sent: SentRequest = {
      url,
      path: parsed.pathname,
      method: request.method ?? "GET",
      headers: { ...request.headers },
      body: parseBody(request.body),
    };
    this.sent.push(sent);
    const reply = this.scripted.get(sent.path)?.shift() ?? this.route(sent);
    if (reply instanceof Error) throw reply;
    return reply;
  };

  /** The next requests to `path` get these replies, in order. */
  script(path: string, ...replies: Reply[]): void {
    this.scripted.set(path, [...(this.scripted.get(path) ?? []), ...replies]);
  }

  to(path: string): SentRequest[] {
    return this.sent.filter((request) => request.path === path);
  }

  /** The paths requested so far, in order, and forgets them. */
  takePaths(): string[] {
    return this.sent.splice(0).map((request) => request.path);
  }
}

export const noConnection = () => new TypeError("the request failed: Couldn't connect to server");

/** A promise with its resolve, for holding an answer back. */
export function deferred<T>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}
