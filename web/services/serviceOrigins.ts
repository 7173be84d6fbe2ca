import { invokeDesktop } from "../model/bridge";
import { isRecord } from "../model/valueRules";
import { asError } from "./http";

/**
 * The two origins of the maker's service, as the program is configured: share codes and
 * feedback go to `service`, installations and attribution events to `attribution`.
 */
export interface ServiceOrigins {
  readonly service: string;
  readonly attribution: string;
}

/** The origin as the clients use it: one trailing "/" removed. */
export function trimOrigin(origin: string): string {
  return origin.endsWith("/") ? origin.slice(0, -1) : origin;
}

let asked: Promise<ServiceOrigins> | undefined;

/** Asked of the host once per page load; a failed answer is asked again next time. */
export function serviceOrigins(): Promise<ServiceOrigins> {
  asked ??= invokeDesktop("host.http.origins").then(
    (answer) => {
      if (!isRecord(answer) || typeof answer.service !== "string" || typeof answer.attribution !== "string") {
        throw new Error("the host named no service origins");
      }
      return { service: trimOrigin(answer.service), attribution: trimOrigin(answer.attribution) };
    },
    (reason: unknown) => {
      throw asError(reason);
    },
  );
  asked.catch(() => {
    asked = undefined;
  });
  return asked;
}
