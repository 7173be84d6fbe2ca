import { isRecord } from "../model/valueRules";
import type { HttpFetch } from "./http";
import {
  createNativeClient,
  isRefusedForGood,
  type AttributionStore,
  type DeviceDetails,
  type EventRejection,
  type NativeClient,
} from "./nativeClient";

/*
 * The attribution client inside the program: its state in the application-data folder,
 * HTTP through the host, the attribution origin; once per run of the main window it
 * registers the installation, claims an installer hand-off token and clears it, and it
 * reports the first game played. In the overlay and arcade windows it does nothing.
 */

export const ATTRIBUTION_FILE = "ads-attribution.json";
/** Saves go here first, so a crash mid-write never loses the installation's credential. */
const ATTRIBUTION_TEMP_FILE = `${ATTRIBUTION_FILE}.tmp`;
export const FIRST_GAME_ONCE_KEY = "first-game";
const LOCALE_LIMIT = 20;

/** Files in the application-data folder, as the host's file group offers them. */
export interface AppDataFiles {
  exists(path: string): Promise<boolean>;
  readText(path: string): Promise<string>;
  writeText(path: string, contents: string): Promise<void>;
  /** Replaces a file already at `to`. */
  rename(from: string, to: string): Promise<void>;
}

export interface AdsAttributionOptions {
  /** The main window inside the desktop host: the only place any of this runs. */
  readonly isMainWindow: boolean;
  readonly files: AppDataFiles;
  /** A native command; rejects with its error. */
  readonly invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  readonly appVersion: () => Promise<string>;
  /** The attribution base URL, without a trailing "/". */
  readonly attributionOrigin: () => Promise<string>;
  readonly fetch: HttpFetch;
  /** Whether the page's storage held "tarvex." keys when the bundle loaded. */
  readonly preexistingStorage: boolean;
  /** The page's language tag and time zone, when it has them. */
  readonly locale: string | undefined;
  readonly timeZone: string | undefined;
  readonly warn: (message: string, detail: unknown) => void;
  readonly crypto?: { randomUUID(): string };
  readonly now?: () => number;
}

export interface AdsAttribution {
  /** Once per page load; true when the installation is registered and the client ready. */
  ensureAdsInitialized(): Promise<boolean>;
  /** Runs `use` on the ready client; nothing when it is not ready. Never fails. */
  withAdsClient(use: (client: NativeClient) => Promise<unknown>): Promise<void>;
  /** The one-time event of the first game in front; on every "tarvex://in-game". */
  trackFirstGame(): Promise<void>;
  adsDeviceDetails(preexisting: boolean): Promise<DeviceDetails>;
  readonly attributionFileStore: AttributionStore;
}

/** True when some key of the storage begins with "tarvex."; a storage that cannot be read counts as true. */
export function hasTarvexKeys(storage: Pick<Storage, "length" | "key"> | undefined): boolean {
  if (!storage) return true;
  try {
    for (let index = 0; index < storage.length; index += 1) {
      if (storage.key(index)?.startsWith("tarvex.")) return true;
    }
    return false;
  } catch {
    return true;
  }
}

/** The attribution state in "ads-attribution.json": a damaged or missing file loads as nothing. */
export function createAttributionFileStore(files: AppDataFiles): AttributionStore {
  return {
    async load() {
      try {
        if (!(await files.exists(ATTRIBUTION_FILE))) return undefined;
        return JSON.parse(await files.readText(ATTRIBUTION_FILE)) as unknown;
      } catch {
        return undefined;
      }
    },
    async save(state) {
      await files.writeText(ATTRIBUTION_TEMP_FILE, JSON.stringify(state, null, 2));
      await files.rename(ATTRIBUTION_TEMP_FILE, ATTRIBUTION_FILE);
    },
  };
}

export function createAdsAttribution(options: AdsAttributionOptions): AdsAttribution {
  const { files, invoke } = options;
  const attributionFileStore = createAttributionFileStore(files);
  let client: NativeClient | undefined;
  let initialised: Promise<boolean> | undefined;

  async function adsClient(): Promise<NativeClient> {
    client ??= createNativeClient({
      reportingOrigin: await options.attributionOrigin(),
      store: attributionFileStore,
      fetch: options.fetch,
      crypto: options.crypto,
      now: options.now,
      onEventRejected: (rejection: EventRejection) =>
        options.warn("[ads] event rejected by the server", rejection),
    });
    return client;
  }

  async function adsDeviceDetails(preexisting: boolean): Promise<DeviceDetails> {
    let appVersion = "0.0.0";
    let platform = "unknown";
    let architecture: string | undefined;
    try {
      appVersion = await options.appVersion();
      try {
        const info = await invoke("runtime_info");
        if (isRecord(info) && typeof info.platform === "string") platform = info.platform;
        if (isRecord(info) && typeof info.architecture === "string") architecture = info.architecture;
      } catch {
        // The version obtained is kept.
      }
    } catch {
      // Neither is asked further: both fall back.
    }
    const details: DeviceDetails = {
      platform,
      appVersion,
      architecture,
      locale: options.locale?.slice(0, LOCALE_LIMIT),
      timezone: options.timeZone,
      metadata: { preexisting },
    };
    return Object.fromEntries(Object.entries(details).filter(([, value]) => value !== undefined)) as DeviceDetails;
  }

  async function takeHandoff(firstRun: boolean): Promise<string | null> {
    try {
      const token = await invoke("take_install_handoff", { firstRun });
      return typeof token === "string" && token !== "" ? token : null;
    } catch {
      return null;
    }
  }

  function clearHandoff(): void {
    invoke("clear_install_handoff").catch(() => {});
  }

  async function initialise(): Promise<boolean> {
    const stateFileExists = await files.exists(ATTRIBUTION_FILE).catch(() => true);
    // An installation of an earlier version that ran before this module kept its state.
    const preexisting = !stateFileExists && options.preexistingStorage;
    const token = await takeHandoff(!stateFileExists && !preexisting);
    const device = await adsDeviceDetails(preexisting);
    const ready = await adsClient();
    try {
      await ready.initialize(device, token === null ? undefined : { handoffToken: token });
    } catch (error) {
      // A token the service refused for good is dropped; any other failure keeps it for
      // the next start.
      if (token === null || !isRefusedForGood(error)) return false;
      clearHandoff();
      await ready.initialize(device);
      return true;
    }
    if (token !== null) clearHandoff();
    return true;
  }

  function ensureAdsInitialized(): Promise<boolean> {
    if (!options.isMainWindow) return Promise.resolve(false);
    initialised ??= initialise().catch(() => false);
    return initialised;
  }

  async function withAdsClient(use: (client: NativeClient) => Promise<unknown>): Promise<void> {
    if (!options.isMainWindow || !(await ensureAdsInitialized()) || !client) return;
    try {
      await use(client);
    } catch {
      // Whatever could not be delivered stays queued in the state file.
    }
  }

  return {
    ensureAdsInitialized,
    withAdsClient,
    trackFirstGame: () => withAdsClient((ready) => ready.trackOnce(FIRST_GAME_ONCE_KEY, "app.activated")),
    adsDeviceDetails,
    attributionFileStore,
  };
}
