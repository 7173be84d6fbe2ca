import { useEffect } from "react";

/** Stands in for the arcade until its games exist; Esc anywhere or the button closes the window. */
export default function ArcadePlaceholder({ onClose }: { readonly onClose: () => void }) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onClose]);
  return (
    <div className="arcade-placeholder">
      <p>The arcade is on its way.</p>
      <button type="button" autoFocus onClick={onClose}>
        Close
      </button>
    </div>
  );
}
