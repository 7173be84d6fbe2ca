/** Stands in for the arcade until its games exist; Esc or the button closes the window. */
export default function ArcadePlaceholder({ onClose }: { readonly onClose: () => void }) {
  return (
    <div className="arcade-placeholder" onKeyDown={(event) => event.key === "Escape" && onClose()}>
      <p>The arcade is on its way.</p>
      <button type="button" autoFocus onClick={onClose}>
        Close
      </button>
    </div>
  );
}
