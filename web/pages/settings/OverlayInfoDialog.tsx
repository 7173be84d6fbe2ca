import { Check, X } from "lucide-react";
import { Modal } from "../../ui";
import { platformText } from "../../app/platformTexts";
import { runtimePlatformStore } from "../../app/runtimePlatform";
import { useStore } from "../../model/store";

const cases = (platform: string | null) =>
  [
    ["Windowed and borderless games", true, "Works"],
    ["Fullscreen DirectX 11 / 12 games", true, platformText("fullscreenModernGames", platform)],
    ["Exclusive fullscreen (older DirectX 9, OpenGL, Vulkan)", false, platformText("exclusiveFullscreen", platform)],
    ["Anti-cheat safety", true, "Nothing touches the game process"],
    ["Games running as administrator", true, `Turn on "Start as administrator" if hotkeys don't react there`],
  ] as const;

/** What the overlay can and cannot draw over, and why it is safe. */
export function OverlayInfoDialog({ onClose }: { readonly onClose: () => void }) {
  const platform = useStore(runtimePlatformStore, (value) => value);
  return (
    <Modal title="How the overlay works" onClose={onClose} wide>
      <p className="dim">
        Tarvex draws the crosshair in its own small window that floats above the game and lets every click
        through. It never injects code into a game, hooks its graphics or reads its memory, which is what
        anti-cheat software looks for.
      </p>
      <table className="overlay-info-table">
        <tbody>
          {cases(platform).map(([what, works, answer]) => (
            <tr key={what}>
              <th scope="row">{what}</th>
              <td>
                {works ? (
                  <Check aria-label="Yes" size={15} className="overlay-info-yes" />
                ) : (
                  <X aria-label="No" size={15} className="overlay-info-no" />
                )}{" "}
                {answer}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="hint">
        Some competitive games forbid crosshair overlays in their rules even when no software is touched. Check the
        rules of the game and tournament you play.
      </p>
    </Modal>
  );
}
