import * as appDataFiles from "../app/appDataFiles";
import { platformText } from "../app/platformTexts";
import { loadRuntimePlatform } from "../app/runtimePlatform";
import { appVersion, invokeDesktop, isArcadeWindow, isDesktop, isOverlayWindow } from "../model/bridge";
import { pageStorage } from "../model/pageStorage";
import { createAdsAttribution, hasTarvexKeys } from "./adsAttribution";
import { createFeedbackClient } from "./feedbackClient";
import { hostFetch } from "./http";
import { serviceOrigins } from "./serviceOrigins";
import { createShareClient } from "./shareClient";

/*
 * The service clients of this page, wired to the desktop host: HTTP through its HTTP
 * group, the origins the program is configured with, files in the application-data
 * folder. The bundle also builds this module as its own file (assets/services.js), so a
 * script driving the page from outside, such as an end-to-end test, reaches the very
 * clients the page uses.
 */

const isMainWindow = isDesktop && !isOverlayWindow && !isArcadeWindow;

/** Whether the page's storage held "tarvex." keys as the bundle loaded, before this run wrote any. */
export const preexistingStorage: boolean = isMainWindow && hasTarvexKeys(pageStorage());

const serviceOrigin = async () => (await serviceOrigins()).service;

function timeZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return undefined;
  }
}

export const adsAttribution = createAdsAttribution({
  isMainWindow,
  files: appDataFiles,
  invoke: (command, args) => invokeDesktop(command, args),
  appVersion,
  attributionOrigin: async () => (await serviceOrigins()).attribution,
  fetch: hostFetch,
  preexistingStorage,
  locale: globalThis.navigator?.language,
  timeZone: timeZone(),
  warn: (message, detail) => console.warn(message, detail),
});
export const { ensureAdsInitialized, withAdsClient, trackFirstGame, attributionFileStore } = adsAttribution;

export const shareClient = createShareClient({ fetch: hostFetch, serviceOrigin, inDesktop: isDesktop });
export const { createShareCode, loadShareCode } = shareClient;

export const feedbackClient = createFeedbackClient({
  fetch: hostFetch,
  serviceOrigin,
  inDesktop: isDesktop,
  storage: pageStorage,
  randomBytes: (count) => globalThis.crypto.getRandomValues(new Uint8Array(count)),
  deviceName: async () => platformText("feedbackDeviceName", await loadRuntimePlatform()),
});
export const {
  getDeviceId,
  getDeviceToken,
  authedRequest,
  loadFeedbackThread,
  sendFeedback,
  hasUnreadFeedback,
  pollUnreadFeedback,
} = feedbackClient;

export { normaliseShareCode, shareMessages, SHARE_CODE_MAX_LENGTH, type SharedCode } from "./shareClient";
export { feedbackMessages, UNREAD_POLL_MS, type FeedbackMessage, type FeedbackThread } from "./feedbackClient";
