import { useStore } from "../model/store";
import { classes } from "./classes";
import { toastStore, type Toast } from "./toasts";
import "./layers.css";

const all = (toasts: readonly Toast[]) => toasts;

/** The current toasts as pills at the bottom centre, newest last. Mount once, in the main window's root. */
export function ToastHost() {
  const toasts = useStore(toastStore, all);
  return (
    <div className="toast-host" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className={classes("toast", toast.tone)}>
          {toast.text}
        </div>
      ))}
    </div>
  );
}
