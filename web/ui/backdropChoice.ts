import { invokeDesktop } from "../model/bridge";
import { NOT_A_PICTURE, pictureRefusal } from "../model/pictures";
import { readPicture } from "../model/valueRules";
import { updateSettings, updateSettingsStored, type Settings } from "../app/settings";
import { BACKDROPS, CUSTOM_BACKDROP, refusedBackdropText } from "./backdrops";
import { showErrorToast, showToast } from "./toasts";

export const PICTURE_NOT_SAVED = "Your picture couldn't be saved, so the preview background stays as it was.";

/** Chooses a built-in backdrop, or the user's picture with "custom". */
export function chooseBackdrop(id: Settings["backdrop"]): void {
  updateSettings({ backdrop: id });
}

/** What a stored preview background over the picture limits is told with. */
export function refusedBackdropNotice(refusal: string): string {
  return `Your own preview background isn't shown: ${refusal} Previews show the ${BACKDROPS[0]!.name} background instead.`;
}

/**
 * Says once, as the main window starts, that the stored preview background is a picture
 * over the limits: the previews show the studio instead, and the setting is kept as it is.
 */
export function noticeRefusedBackdrop(settings: Pick<Settings, "backdrop" | "customBackdrop">): void {
  if (settings.backdrop !== CUSTOM_BACKDROP) return;
  const refused = refusedBackdropText(settings.customBackdrop);
  if (refused) showToast(refusedBackdropNotice(refused), "error");
}

/**
 * Lets the user pick a picture file and makes it the preview background. A cancel
 * changes nothing; a failure, a file that is not a picture, a picture over the limits, or
 * a picture that cannot be stored shows an error toast and keeps the previous choice.
 */
export async function chooseCustomBackdrop(): Promise<void> {
  let answer: unknown;
  try {
    answer = await invokeDesktop("pick_image", { purpose: "backdrop" });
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
  const refused = pictureRefusal(picture);
  if (refused) {
    showToast(refused, "error");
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
