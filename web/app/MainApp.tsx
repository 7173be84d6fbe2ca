import { useCallback, useEffect, useRef, useState } from "react";
import { useStore } from "../model/store";
import { Tour } from "../pages/tour/Tour";
import { libraryStore, type LibraryState } from "./library";
import { LibraryNotice } from "./LibraryNotice";
import { listenMainEvents, relaunchAsAdminIfAsked, startMainWindow, startMainWindowServices } from "./mainWindowStart";
import { NavRail } from "./NavRail";
import { editorCrosshairId, goTo, openEditor, START_NAVIGATION, type Page } from "./navigation";
import { PageView } from "./PageView";
import { loadRuntimePlatform } from "./runtimePlatform";
import { settingsStore, updateSettings } from "./settings";

const selectLoaded = (state: LibraryState) => state.loaded;
const selectActiveId = (state: LibraryState) => state.activeId;

/**
 * The main window below its title bar: the rail and the one page shown, once the library
 * is in. Starts everything the main window does once per run.
 */
export function MainApp() {
  const loaded = useStore(libraryStore, selectLoaded);
  const activeId = useStore(libraryStore, selectActiveId);
  const [navigation, setNavigation] = useState(START_NAVIGATION);
  const [tourOpen, setTourOpen] = useState(false);
  const [unread, setUnread] = useState(false);

  useEffect(() => {
    void loadRuntimePlatform();
    void startMainWindow();
    void relaunchAsAdminIfAsked();
    return listenMainEvents();
  }, []);

  useEffect(() => {
    let mounted = true;
    const stop = startMainWindowServices((answer) => {
      if (mounted) setUnread(answer);
    });
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  // The first loaded render of a run opens the tour for a user who has not finished it.
  const tourChecked = useRef(false);
  useEffect(() => {
    if (!loaded || tourChecked.current) return;
    tourChecked.current = true;
    if (!settingsStore.get().tutorialDone) setTourOpen(true);
  }, [loaded]);

  const navigate = useCallback((page: Page) => {
    if (page === "feedback") setUnread(false);
    setNavigation((at) => goTo(at, page, libraryStore.get().activeId));
  }, []);
  const openCrosshair = useCallback((id: string) => setNavigation(openEditor(id)), []);
  const showTour = useCallback(() => setTourOpen(true), []);
  // The tour shows the editor on the active crosshair, whatever the editor last showed.
  const tourNavigate = useCallback(
    (page: Page) => {
      const activeId = libraryStore.get().activeId;
      if (page === "editor" && activeId !== null) openCrosshair(activeId);
      else navigate(page);
    },
    [navigate, openCrosshair],
  );
  const closeTour = useCallback(() => {
    setTourOpen(false);
    updateSettings({ tutorialDone: true });
  }, []);

  if (!loaded) {
    return (
      <div className="app-loading" role="status">
        Loading your crosshairs…
      </div>
    );
  }
  return (
    <div className="app-body">
      <NavRail page={navigation.page} onNavigate={navigate} unread={unread} />
      <main className="app-content" data-page={navigation.page}>
        <LibraryNotice />
        <div className="app-page">
          <PageView
            page={navigation.page}
            editorCrosshairId={editorCrosshairId(navigation, activeId)}
            onNavigate={navigate}
            onOpenEditor={openCrosshair}
            onShowTour={showTour}
          />
        </div>
      </main>
      {tourOpen && <Tour onNavigate={tourNavigate} onClose={closeTour} />}
    </div>
  );
}
