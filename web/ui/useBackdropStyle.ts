import { useMemo, type CSSProperties } from "react";
import { useStore } from "../model/store";
import { settingsStore, type Settings } from "../app/settings";
import { backdropStyle } from "./backdrops";

export const selectBackdrop = (settings: Settings) => settings.backdrop;
export const selectPicture = (settings: Settings) => settings.customBackdrop;

/** The chosen preview background as a style for a preview's box; follows the settings. */
export function useBackdropStyle(): CSSProperties {
  const id = useStore(settingsStore, selectBackdrop);
  const picture = useStore(settingsStore, selectPicture);
  return useMemo(() => ({ background: backdropStyle(id, picture) }), [id, picture]);
}
