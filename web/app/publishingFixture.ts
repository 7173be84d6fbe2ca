import { vi } from "vitest";
import { FakeDesktop, FakeStorage, flush, installDesktop } from "./fakeDesktop";
import { buildBuiltinPresets } from "./presets";

/*
 * Fresh main-window modules over a fake desktop, with a small stored library and
 * optional stored settings.
 */

const BUILTIN_IDS = buildBuiltinPresets().map((c) => c.id);

/** A stored crosshair with one dot layer. */
export function storedCrosshair(id: string, adjust: Record<string, unknown> = {}) {
  return { id, name: id, layers: [{ kind: "dot" }], adjust };
}

export const STATUS = {
  visible: true,
  enabled: true,
  foreground: "",
  monitor: 0,
  hiddenReason: null,
  elevated: false,
  fullscreen: false,
};

export interface BootOptions {
  /** Stored settings record; none: no entry. */
  readonly settings?: Record<string, unknown>;
  /** Crosshairs of the stored library; the first is active. Undefined: no library file. */
  readonly crosshairs?: readonly unknown[];
  readonly activeId?: string | null;
  /** The answer of `overlay_status`. */
  readonly status?: Record<string, unknown>;
}

async function modules() {
  return {
    ...(await import("./library")),
    ...(await import("./settings")),
    ...(await import("./foreground")),
    ...(await import("./publishingMessages")),
    ...(await import("./publishing")),
    ...(await import("./publishingReactions")),
    ...(await import("./mainWindowStart")),
  };
}

export type MainModules = Awaited<ReturnType<typeof modules>>;

export interface Booted {
  readonly m: MainModules;
  readonly desktop: FakeDesktop;
  readonly storage: FakeStorage;
}

/** The modules, not yet loaded or started. */
export async function boot(options: BootOptions = {}): Promise<Booted> {
  const desktop = new FakeDesktop();
  const storage = new FakeStorage();
  if (options.settings) storage.items.set("tarvex.settings.v1", JSON.stringify(options.settings));
  if (options.crosshairs) {
    const crosshairs = options.crosshairs;
    const firstId = (crosshairs[0] as { id?: string } | undefined)?.id ?? null;
    desktop.files.set(
      "library.json",
      JSON.stringify({
        version: 1,
        activeId: options.activeId === undefined ? firstId : options.activeId,
        categories: [],
        seenBuiltins: BUILTIN_IDS,
        crosshairs,
      }),
    );
  }
  for (const command of ["overlay_configure", "overlay_set_nudge", "set_close_to_tray"]) {
    desktop.answers.set(command, null);
  }
  desktop.answers.set("overlay_status", { ...STATUS, ...options.status });
  installDesktop(desktop, storage);
  return { m: await modules(), desktop, storage };
}

/** Loaded, synced, and past the first publish, with the record of sends cleared. */
export async function bootStarted(options: BootOptions = {}): Promise<Booted> {
  const booted = await boot(options);
  await booted.m.startMainWindow();
  await flush();
  await vi.advanceTimersByTimeAsync(booted.m.PUBLISH_DELAY_MS);
  booted.desktop.take();
  return booted;
}
