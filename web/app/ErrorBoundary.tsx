import { Component, type ErrorInfo, type ReactNode } from "react";
import type { WindowRole } from "./role";

/** The text shown for a caught value: an error's message and stack, anything else as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.message}\n${error.stack ?? ""}`;
  return String(error);
}

interface Props {
  readonly role: WindowRole;
  readonly children?: ReactNode;
}

interface State {
  readonly error: string | undefined;
}

/**
 * Catches a failure while drawing the views below it. The main window then shows a
 * crash card; the overlay and arcade windows stay empty, since the overlay lies
 * click-through over the game.
 */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: undefined };

  static getDerivedStateFromError(error: unknown): State {
    return { error: errorText(error) };
  }

  override componentDidCatch(_error: unknown, _info: ErrorInfo): void {
    // The card shows the error; nothing is reported elsewhere.
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (error === undefined) return this.props.children;
    return this.props.role === "main" ? <CrashCard error={error} /> : null;
  }
}

function CrashCard({ error }: { readonly error: string }) {
  return (
    <div className="crash-screen" role="alert">
      <div className="crash-card">
        <div className="crash-label">TARVEX</div>
        <h1>Tarvex couldn't open this screen</h1>
        <p>
          Something went wrong while drawing the window. Reloading usually fixes it. If it keeps
          happening, send us the text below.
        </p>
        <pre className="crash-text">{error}</pre>
        <button type="button" onClick={() => window.location.reload()}>
          Reload
        </button>
      </div>
    </div>
  );
}
