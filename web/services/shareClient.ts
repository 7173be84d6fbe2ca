import type { Crosshair } from "../model/crosshair";
import { crosshairFileDocument, importCrosshairDocument, NOT_A_CROSSHAIR } from "../model/crosshairFile";
import { isRecord, member } from "../model/valueRules";
import { AnswerTooLargeError, type HttpFetch, type HttpResponse } from "./http";

/*
 * Share codes: a crosshair uploaded to the service comes back as a short code that another
 * user types to get the crosshair. The service keeps a code for 24 hours. Every failure is
 * an Error whose message is the sentence to show.
 */

export const SHARE_CODE_PATTERN = /^[A-Z0-9]{4,12}$/;
/** The longest code; the import field takes this many characters after normalising. */
export const SHARE_CODE_MAX_LENGTH = 12;

/** What the texts call the service when the host cannot say where it is. */
const UNNAMED_SERVICE = "the Tarvex service";

export const shareMessages = {
  desktopOnly: "Share codes work in the desktop app.",
  unreachable: (host: string) => `Couldn't reach ${host}. Check your connection and try again.`,
  tooLarge: "This crosshair is too large to share by code. Export it to a file instead.",
  sharingFailed: (status: number) => `Sharing failed (HTTP ${status}). Try again later or export to a file.`,
  unexpectedAnswer: (host: string) => `${host} sent an unexpected answer.`,
  answerTooLarge: (host: string) => `${host} sent an answer too large to read.`,
  notACode: "That doesn't look like a share code.",
  unknownCode: "No crosshair with this code. Codes work for 24 hours.",
  loadingFailed: (status: number) => `Loading the code failed (HTTP ${status}).`,
} as const;

export interface SharedCode {
  readonly code: string;
  /** The service's expiry time, or "" when it named none. */
  readonly expiresAt: string;
}

export interface ShareClient {
  createShareCode(crosshair: Crosshair): Promise<SharedCode>;
  /** A new crosshair from the code the user typed, with `source` "code". */
  loadShareCode(typed: string): Promise<Crosshair>;
}

export interface ShareClientOptions {
  readonly fetch: HttpFetch;
  /** The service base URL, without a trailing "/". */
  readonly serviceOrigin: () => Promise<string>;
  readonly inDesktop: boolean;
}

/** Upper case, with everything but A to Z and 0 to 9 left out. */
export function normaliseShareCode(text: string): string {
  return text.toUpperCase().replace(/[^A-Z0-9]/g, "");
}

async function jsonOrEmpty(response: HttpResponse): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return {};
  }
}

export function createShareClient(options: ShareClientOptions): ShareClient {
  const { fetch, inDesktop } = options;

  async function service(): Promise<{ origin: string; host: string }> {
    if (!inDesktop) throw new Error(shareMessages.desktopOnly);
    try {
      const origin = await options.serviceOrigin();
      return { origin, host: new URL(origin).hostname };
    } catch {
      // In the desktop app a service the host cannot name is one that cannot be reached.
      throw new Error(shareMessages.unreachable(UNNAMED_SERVICE));
    }
  }

  async function send(host: string, url: string, request: Parameters<HttpFetch>[1]): Promise<HttpResponse> {
    try {
      return await fetch(url, request);
    } catch (failure) {
      // The service was reached; blaming the connection would send the user the wrong way.
      if (failure instanceof AnswerTooLargeError) throw new Error(shareMessages.answerTooLarge(host));
      throw new Error(shareMessages.unreachable(host));
    }
  }

  return {
    async createShareCode(crosshair) {
      const { origin, host } = await service();
      const response = await send(host, `${origin}/api/v1/shares`, {
        method: "POST",
        headers: { "Content-Type": "application/json", Accept: "application/json" },
        body: JSON.stringify({ crosshair: crosshairFileDocument(crosshair) }),
      });
      if (response.status === 413) throw new Error(shareMessages.tooLarge);
      if (!response.ok) throw new Error(shareMessages.sharingFailed(response.status));
      const answer = await jsonOrEmpty(response);
      const code = isRecord(answer) ? member(answer, "code") : undefined;
      if (typeof code !== "string" || !SHARE_CODE_PATTERN.test(code)) {
        throw new Error(shareMessages.unexpectedAnswer(host));
      }
      const expiresAt = member(answer as object, "expires_at");
      return { code, expiresAt: typeof expiresAt === "string" ? expiresAt : "" };
    },

    async loadShareCode(typed) {
      const code = normaliseShareCode(typed);
      if (!SHARE_CODE_PATTERN.test(code)) throw new Error(shareMessages.notACode);
      const { origin, host } = await service();
      const response = await send(host, `${origin}/api/v1/shares/${code}`, {
        method: "GET",
        headers: { Accept: "application/json" },
      });
      if (response.status === 404) throw new Error(shareMessages.unknownCode);
      if (!response.ok) throw new Error(shareMessages.loadingFailed(response.status));
      const answer = await jsonOrEmpty(response);
      // The document is read as parsed: writing it out again would recurse through
      // whatever nesting the answer holds, which the file reader never walks.
      const document = isRecord(answer) ? member(answer, "crosshair") : undefined;
      try {
        return importCrosshairDocument(document ?? null, "code");
      } catch (failure) {
        // An answer that holds no crosshair document is the service's fault: the reader's
        // words speak of a file the user never chose.
        if (failure instanceof Error && failure.message === NOT_A_CROSSHAIR) {
          throw new Error(shareMessages.unexpectedAnswer(host));
        }
        throw failure;
      }
    },
  };
}
