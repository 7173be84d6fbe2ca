import { AppFilterPage } from "../pages/apps/AppFilterPage";
import { ArcadePage } from "../pages/arcade/ArcadePage";
import { EditorPage } from "../pages/editor/EditorPage";
import { FeedbackPage } from "../pages/feedback/FeedbackPage";
import { HotkeysPage } from "../pages/hotkeys/HotkeysPage";
import { HudPage } from "../pages/hud/HudPage";
import { LibraryPage } from "../pages/library/LibraryPage";
import { SettingsPage } from "../pages/settings/SettingsPage";
import type { Page } from "./navigation";

export interface PageViewProps {
  readonly page: Page;
  /** The crosshair the editor shows. */
  readonly editorCrosshairId: string | null;
  readonly onNavigate: (page: Page) => void;
  readonly onOpenEditor: (id: string) => void;
  readonly onShowTour: () => void;
}

/** The one page shown in the content area; each page lives in its own folder under pages/. */
export function PageView({ page, editorCrosshairId, onNavigate, onOpenEditor, onShowTour }: PageViewProps) {
  switch (page) {
    case "library":
      return <LibraryPage onEdit={onOpenEditor} />;
    case "editor":
      return (
        <EditorPage
          key={editorCrosshairId ?? ""}
          crosshairId={editorCrosshairId}
          onBack={() => onNavigate("library")}
          onOpen={onOpenEditor}
        />
      );
    case "hud":
      return <HudPage />;
    case "hotkeys":
      return <HotkeysPage />;
    case "fun":
      return <ArcadePage />;
    case "settings":
      return <SettingsPage onNavigate={onNavigate} onShowTour={onShowTour} />;
    case "filter":
      return <AppFilterPage onBack={() => onNavigate("settings")} />;
    case "feedback":
      return <FeedbackPage />;
  }
}
