import { invokeDesktop } from "../model/bridge";
import { NOT_A_PICTURE } from "../model/pictures";
import { readPicture } from "../model/valueRules";
import { updateSettings, updateSettingsStored, type Settings } from "../app/settings";
import { CUSTOM_BACKDROP } from "./backdrops";
import { showErrorToast, showToast } from "./toasts";

export const PICTURE_NOT_SAVED = "Your picture couldn't be saved, so the preview background stays as it was.";

/** Chooses a built-in backdrop, or the user's picture with "custom". */
export function chooseBackdrop(id: Settings["backdrop"]): void {
  updateSettings({ backdrop: id });
}

/**
 * Lets the user pick a picture file and makes it the preview background. A cancel
 * changes nothing; a failure, a file that is not a picture, or a picture that cannot be
 * stored shows an error toast and keeps the previous choice.
 */
export async function chooseCustomBackdrop(): Promise<void> {
  let answer: unknown;
  try {
    answer = await invokeDesktop("pick_image");
  } catch (error) {
    showErrorToast(error);
    return;
  }
  if (answer === null || answer === undefined) return;
  const picture = readPicture(answer);
  if (picture === undefined) {
    showToast(NOT_A_PICTURE, "error");
    return;
  }
  try {
    updateSettingsStored({ customBackdrop: picture, backdrop: CUSTOM_BACKDROP });
  } catch {
    showToast(PICTURE_NOT_SAVED, "error");
  }
}

/** Forgets the user's picture; a preview that showed it goes back to the studio. */
export function removeCustomBackdrop(): void {
  updateSettings((current) => ({
    customBackdrop: null,
    ...(current.backdrop === CUSTOM_BACKDROP ? { backdrop: "studio" as const } : {}),
  }));
}
