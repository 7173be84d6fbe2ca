import { Check, X } from "lucide-react";
import { Modal } from "../../ui";
import { usePlatformText } from "../../app/platformTexts";

/** What the overlay can and cannot draw over, and why it is safe. */
export function OverlayInfoDialog({ onClose }: { readonly onClose: () => void }) {
  const cases = usePlatformText("overlayCases");
  return (
    <Modal title="How the overlay works" onClose={onClose} wide>
      <p className="dim">
        Tarvex draws the crosshair in its own small window that floats above the game and lets every click
        through. It never injects code into a game, hooks its graphics or reads its memory, which is what
        anti-cheat software looks for.
      </p>
      <table className="overlay-info-table">
        <tbody>
          {cases.map(([what, works, answer]) => (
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
