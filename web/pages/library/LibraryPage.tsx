import {
  useCallback,
  useMemo,
  useRef,
  useState,
  type DragEvent,
  type MouseEvent,
} from "react";
import {
  ArrowDownUp,
  ChevronLeft,
  ChevronRight,
  Download,
  LayoutGrid,
  Plus,
  Search,
  Sparkles,
  Star,
  SquareStack,
} from "lucide-react";
import { libraryActions, libraryStore, type LibraryState } from "../../app/library";
import { settingsStore, updateSettings, type Settings } from "../../app/settings";
import { invokeDesktop, isDesktop } from "../../model/bridge";
import type { Crosshair } from "../../model/crosshair";
import { exportCrosshairText } from "../../model/crosshairFile";
import { readPictureFile } from "../../model/pictures";
import { useStore } from "../../model/store";
import {
  Button,
  classes,
  ConfirmDialog,
  IconButton,
  showErrorToast,
  showToast,
  TextButton,
  useContextMenu,
  type MenuEntry,
} from "../../ui";
import { AiCreateDialog } from "./AiCreateDialog";
import { CardGrid } from "./CardGrid";
import { CategoryDialog } from "./CategoryDialog";
import { CrosshairDetails } from "./CrosshairDetails";
import { ImportDialog } from "./ImportDialog";
import {
  ALL_FILTER,
  categoryList,
  effectiveFilter,
  emptyGridText,
  favoriteCount,
  FAVORITES_FILTER,
  visibleCrosshairs,
  type LibrarySort,
} from "./libraryView";
import { NewCrosshairDialog } from "./NewCrosshairDialog";
import { pictureCrosshair } from "./newCrosshair";
import { ShareDialog } from "./ShareDialog";
import "./library.css";

export interface LibraryPageProps {
  /** Opens the editor on a crosshair. */
  readonly onEdit: (id: string) => void;
}

type OpenDialog =
  | { readonly kind: "import" }
  | { readonly kind: "share"; readonly id: string }
  | { readonly kind: "delete"; readonly id: string }
  | { readonly kind: "category"; readonly from?: string }
  | { readonly kind: "new" }
  | { readonly kind: "ai" };

const CHIP_SCROLL_PX = 280;

const SORT_CHOICES: readonly { readonly sort: LibrarySort; readonly label: string }[] = [
  { sort: "default", label: "Library order" },
  { sort: "name", label: "Name" },
  { sort: "modified", label: "Recently changed" },
];

const selectLibrary = (state: LibraryState) => state;
const selectSort = (settings: Settings) => settings.sort;
const selectCompact = (settings: Settings) => settings.compact;

/** Saves a crosshair to a file the user picks; says how it went. */
export async function exportCrosshair(crosshair: Crosshair): Promise<void> {
  try {
    const saved = await invokeDesktop<boolean>("export_text_file", {
      name: crosshair.name,
      contents: exportCrosshairText(crosshair),
    });
    if (saved === true) showToast("Crosshair saved to a file.", "ok");
  } catch (error) {
    showErrorToast(error);
  }
}

/** Puts a new crosshair first in the library, active, and opens it in the editor. */
function addAndEdit(crosshair: Crosshair, onEdit: (id: string) => void): void {
  libraryActions.add(crosshair);
  onEdit(crosshair.id);
}

/** The main window's home: every crosshair of the library as a card, and the active one in detail. */
export function LibraryPage({ onEdit }: LibraryPageProps) {
  const library = useStore(libraryStore, selectLibrary);
  const sort = useStore(settingsStore, selectSort);
  const compact = useStore(settingsStore, selectCompact);
  const [filterChoice, setFilter] = useState(ALL_FILTER);
  const [search, setSearch] = useState("");
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  const [dragging, setDragging] = useState(false);
  // The grid holds only the cards near view, so filtering it costs less than a frame: the
  // field and the grid change in the same frame, painted once.
  const gridSearch = search;
  const chips = useRef<HTMLDivElement>(null);
  const menu = useContextMenu();

  const categories = useMemo(() => categoryList(library.crosshairs, library.categories), [library.crosshairs, library.categories]);
  const categoryNames = useMemo(() => categories.map((entry) => entry.name), [categories]);
  const filter = effectiveFilter(filterChoice, categories);
  const shown = useMemo(
    () => visibleCrosshairs(library.crosshairs, filter, gridSearch, sort),
    [library.crosshairs, filter, gridSearch, sort],
  );
  const favorites = favoriteCount(library.crosshairs);
  const active = library.crosshairs.find((c) => c.id === library.activeId) ?? null;
  const find = (id: string) => library.crosshairs.find((c) => c.id === id);
  // The side panel renders again only when the active crosshair changes, not for a key
  // typed in the search field.
  const editActive = useCallback(() => active && onEdit(active.id), [active, onEdit]);
  const shareActive = useCallback(() => active && setDialog({ kind: "share", id: active.id }), [active]);
  const deleteActive = useCallback(() => active && setDialog({ kind: "delete", id: active.id }), [active]);
  const exportActive = useCallback(() => active && void exportCrosshair(active), [active]);
  const close = useCallback(() => setDialog(null), []);

  const askDelete = useCallback((id: string) => setDialog({ kind: "delete", id }), []);
  const openMenu = useCallback(
    (event: MouseEvent, c: Crosshair) => {
      menu.open(event, [
        { label: "Edit", onClick: () => onEdit(c.id) },
        { label: "Duplicate", onClick: () => libraryActions.duplicate(c.id) },
        {
          label: c.favorite ? "Remove from favorites" : "Add to favorites",
          onClick: () => libraryActions.toggleFavorite(c.id),
        },
        { separator: true },
        { label: "Share…", onClick: () => setDialog({ kind: "share", id: c.id }) },
        { label: "Export to file…", disabled: !isDesktop, onClick: () => void exportCrosshair(c) },
        { separator: true },
        { label: "Delete", danger: true, onClick: () => setDialog({ kind: "delete", id: c.id }) },
      ]);
    },
    [menu.open, onEdit],
  );

  const openSortMenu = (button: Element) => {
    const entries: MenuEntry[] = SORT_CHOICES.map((choice) => ({
      label: choice.label,
      checked: sort === choice.sort,
      onClick: () => updateSettings({ sort: choice.sort }),
    }));
    menu.openAt(button, entries);
  };

  const openChipMenu = (event: MouseEvent, name: string) => {
    menu.open(event, [
      { label: "Rename…", onClick: () => setDialog({ kind: "category", from: name }) },
      {
        label: "Delete category",
        hint: "Its crosshairs move to Custom",
        danger: true,
        onClick: () => libraryActions.removeCategory(name),
      },
    ]);
  };

  const onDrop = async (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const file = Array.from(event.dataTransfer.files).find((entry) => entry.type.startsWith("image/"));
    if (!file) return;
    try {
      const crosshair = await pictureCrosshair(await readPictureFile(file));
      libraryActions.add(crosshair);
      showToast("New crosshair from your picture.", "ok");
      onEdit(crosshair.id);
    } catch (error) {
      showErrorToast(error);
    }
  };

  const chip = (id: string, label: string, count: number, custom = false, icon?: boolean) => (
    <button
      key={id}
      type="button"
      className={classes("pill chip", filter === id && "on")}
      aria-pressed={filter === id}
      onClick={() => setFilter(id)}
      onContextMenu={custom ? (event) => openChipMenu(event, id) : undefined}
    >
      {icon && <Star aria-hidden size={13} />}
      {label}
      <span className="chip-count">{count}</span>
    </button>
  );

  const dialogCrosshair = dialog && (dialog.kind === "share" || dialog.kind === "delete") ? find(dialog.id) : undefined;

  return (
    <section className="library-page" aria-label="Library">
      <div
        className="library-main"
        onDragOver={(event) => {
          if (!Array.from(event.dataTransfer.types).includes("Files")) return;
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={(event) => {
          if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
        }}
        onDrop={(event) => void onDrop(event)}
      >
        <header className="library-head">
          <h1 className="page-title">Crosshair Library</h1>
          <label className="library-search">
            <Search aria-hidden size={15} />
            <input
              type="search"
              className="text-input"
              placeholder="Search crosshairs"
              aria-label="Search crosshairs"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
          </label>
          <IconButton icon={ArrowDownUp} title="Sort" onClick={(event) => openSortMenu(event.currentTarget)} />
          <IconButton
            icon={compact ? SquareStack : LayoutGrid}
            title={compact ? "Larger cards" : "Smaller cards"}
            onClick={() => updateSettings({ compact: !compact })}
          />
          <div className="library-actions">
            <Button
              className="head-secondary"
              icon={Sparkles}
              aria-label="Create with AI"
              title="Describe a crosshair and let your own AI design it"
              onClick={() => setDialog({ kind: "ai" })}
            >
              <span className="head-label">Create with AI</span>
            </Button>
            <Button className="head-secondary" icon={Download} aria-label="Import" title="Import" onClick={() => setDialog({ kind: "import" })}>
              <span className="head-label">Import</span>
            </Button>
            <Button variant="primary" icon={Plus} onClick={() => setDialog({ kind: "new" })}>
              New crosshair
            </Button>
          </div>
        </header>

        <div className="chips-row">
          <div className="chips" ref={chips} role="toolbar" aria-label="Categories">
            {chip(ALL_FILTER, "All crosshairs", library.crosshairs.length)}
            {chip(FAVORITES_FILTER, "Favorites", favorites, false, true)}
            {categories.map((entry) => chip(entry.name, entry.name, entry.count, entry.custom))}
          </div>
          <IconButton
            icon={ChevronLeft}
            tiny
            title="Scroll categories left"
            onClick={() => chips.current?.scrollBy({ left: -CHIP_SCROLL_PX, behavior: "smooth" })}
          />
          <IconButton
            icon={ChevronRight}
            tiny
            title="Scroll categories right"
            onClick={() => chips.current?.scrollBy({ left: CHIP_SCROLL_PX, behavior: "smooth" })}
          />
          <TextButton onClick={() => setDialog({ kind: "category" })}>New category</TextButton>
        </div>

        <CardGrid
          shown={shown}
          activeId={library.activeId}
          compact={compact}
          emptyText={shown.length === 0 ? emptyGridText(filter, gridSearch) : ""}
          onActivate={libraryActions.setActive}
          onEdit={onEdit}
          onFavorite={libraryActions.toggleFavorite}
          onDelete={askDelete}
          onMenu={openMenu}
        />
        {dragging && (
          <div className="drop-hint" aria-live="polite">
            Drop to make a crosshair from this picture
          </div>
        )}
      </div>

      <div className="library-side">
        {active ? (
          <CrosshairDetails
            c={active}
            categories={categoryNames}
            onEdit={editActive}
            onShare={shareActive}
            onDelete={deleteActive}
            onExport={exportActive}
          />
        ) : (
          <p className="empty-state">Pick a crosshair to use it.</p>
        )}
      </div>

      {menu.menu}
      {dialog?.kind === "import" && <ImportDialog onClose={close} />}
      {dialog?.kind === "category" && <CategoryDialog from={dialog.from} onClose={close} />}
      {dialog?.kind === "share" && dialogCrosshair && (
        <ShareDialog c={dialogCrosshair} onClose={close} onExport={() => void exportCrosshair(dialogCrosshair)} />
      )}
      {dialog?.kind === "delete" && dialogCrosshair && (
        <ConfirmDialog
          title={`Delete "${dialogCrosshair.name}"?`}
          body="It is removed from your library. Built-in crosshairs can be restored from Settings."
          confirm="Delete"
          danger
          onConfirm={() => libraryActions.remove(dialogCrosshair.id)}
          onClose={close}
        />
      )}
      {dialog?.kind === "new" && (
        <NewCrosshairDialog
          onPick={(crosshair) => {
            close();
            addAndEdit(crosshair, onEdit);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === "ai" && (
        <AiCreateDialog
          onAdd={(crosshair) => {
            close();
            libraryActions.add(crosshair);
            showToast(`"${crosshair.name}" added. Tweak it in the editor if you like.`, "ok");
            onEdit(crosshair.id);
          }}
          onClose={close}
        />
      )}
    </section>
  );
}
