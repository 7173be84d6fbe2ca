import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Eye, EyeOff, Film, Focus, Lock, LockOpen, Plus, Rainbow } from "lucide-react";
import type { CrosshairLayer, LayerKind } from "../../model/crosshair";
import { KIND_LABELS } from "../../model/labels";
import { IconButton, KEEPS_ESCAPE_ATTRIBUTE, TextButton, Tooltip, useContextMenu, type MenuEntry } from "../../ui";
import { classes } from "../../ui/classes";
import { LAYER_NAME_LIMIT, LAYERS_FULL, NEW_LAYER_KINDS } from "./layerOps";
import { SHAPE_ICONS } from "./ShapeIcon";

export interface LayerListActions {
  readonly onSelect: (id: string) => void;
  readonly onAdd: (kind: LayerKind) => void;
  readonly onStartRename: (id: string) => void;
  /** The typed name, or null when renaming was cancelled. */
  readonly onRename: (id: string, name: string | null) => void;
  readonly onDuplicate: (id: string) => void;
  readonly onDelete: (id: string) => void;
  readonly onMove: (id: string, to: number) => void;
  readonly onToggleLock: (id: string) => void;
  readonly onToggleVisible: (id: string) => void;
  readonly onSolo: (id: string | null) => void;
}

export interface LayerListProps extends LayerListActions {
  readonly layers: readonly CrosshairLayer[];
  readonly selectedId: string | null;
  readonly soloId: string | null;
  readonly renamingId: string | null;
  readonly canAdd: boolean;
  readonly picturesAllowed: boolean;
  /** The small picture of a layer in its row; the editor's thumbnail once it is there. */
  readonly thumbnail: (layer: CrosshairLayer) => ReactNode;
}

/** The swatch of a row: the fill, or a fade to the first ray colour when rays have their own. */
export function layerSwatch(layer: CrosshairLayer): string {
  if (layer.rayOverrides === undefined) return layer.fill.color;
  const override = Object.values(layer.rayOverrides).find((entry) => entry.color !== undefined);
  return `linear-gradient(${layer.fill.color}, ${override?.color ?? layer.fill.color})`;
}

/** The kind's caption, the opacity when below full, for the row's second line. */
export function layerCaption(layer: CrosshairLayer): string {
  const caption = KIND_LABELS[layer.kind];
  return layer.opacity < 1 ? `${caption} · ${Math.round(layer.opacity * 100)}%` : caption;
}

function motionMark(layer: CrosshairLayer): { icon: typeof Rainbow; title: string } | undefined {
  if (layer.rainbow > 0) return { icon: Rainbow, title: "Rainbow" };
  if (layer.anim && layer.anim.tracks.length > 0) return { icon: Film, title: `Animated (${layer.anim.trigger})` };
  return undefined;
}

// Fixed options: new ones on every render would give every row new drag handlers.
/** A short way before a drag starts, so a click still selects. */
const POINTER_DRAG = { activationConstraint: { distance: 4 } };
/** Enter selects a row; Space picks it up to move it with the arrows. */
const KEYBOARD_DRAG = {
  coordinateGetter: sortableKeyboardCoordinates,
  keyboardCodes: { start: ["Space"], cancel: ["Escape"], end: ["Space", "Enter"] },
};

/** The editor's column of layers, top layer first, with drag to reorder. */
export function LayerList(props: LayerListProps) {
  const { layers, soloId, renamingId, canAdd, picturesAllowed, onAdd, onMove, onSolo } = props;
  const menu = useContextMenu();
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const sensors = useSensors(useSensor(PointerSensor, POINTER_DRAG), useSensor(KeyboardSensor, KEYBOARD_DRAG));
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDraggingId(null);
    if (!over || active.id === over.id) return;
    const to = layers.findIndex((layer) => layer.id === over.id);
    if (to >= 0) onMove(String(active.id), to);
  };
  // Rows are drawn again only when their own layer or marks change: their callbacks reach
  // the latest props through one unchanging object, and the sortable list keeps its items
  // while the order stays (a new list would redraw every row on each edit of one layer).
  const latest = useRef(props);
  latest.current = props;
  const actions = useMemo<RowActions>(
    () => ({
      onSelect: (id) => latest.current.onSelect(id),
      onAdd: (kind) => latest.current.onAdd(kind),
      onStartRename: (id) => latest.current.onStartRename(id),
      onRename: (id, name) => latest.current.onRename(id, name),
      onDuplicate: (id) => latest.current.onDuplicate(id),
      onDelete: (id) => latest.current.onDelete(id),
      onMove: (id, to) => latest.current.onMove(id, to),
      onToggleLock: (id) => latest.current.onToggleLock(id),
      onToggleVisible: (id) => latest.current.onToggleVisible(id),
      onSolo: (id) => latest.current.onSolo(id),
      thumbnail: (layer) => latest.current.thumbnail(layer),
    }),
    [],
  );
  const order = layers.map((layer) => layer.id).join("\n");
  const items = useMemo(() => (order === "" ? [] : order.split("\n")), [order]);
  const kinds: MenuEntry[] = NEW_LAYER_KINDS.map((kind) => ({
    label: KIND_LABELS[kind],
    icon: SHAPE_ICONS[kind],
    disabled: kind === "image" && !picturesAllowed,
    onClick: () => onAdd(kind),
  }));

  return (
    <div className="layer-column" data-tour="layers">
      <div className="layer-head">
        <span className="layer-title">Layers</span>
        <span className="layer-count readout">{layers.length}</span>
      </div>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        onDragStart={({ active }) => setDraggingId(String(active.id))}
        onDragCancel={() => setDraggingId(null)}
        onDragEnd={onDragEnd}
      >
        <SortableContext items={items} strategy={verticalListSortingStrategy}>
          <div className="layer-rows" role="list" aria-label="Layers">
            {layers.map((layer, index) => (
              <LayerRow
                key={layer.id}
                layer={layer}
                index={index}
                last={index === layers.length - 1}
                selected={layer.id === props.selectedId}
                solo={soloId === layer.id}
                dimmed={soloId !== null && soloId !== layer.id}
                canAdd={canAdd}
                dragging={draggingId === layer.id}
                renaming={renamingId === layer.id}
                actions={actions}
                openMenu={menu.open}
              />
            ))}
          </div>
        </SortableContext>
      </DndContext>
      <Tooltip text={canAdd ? "New layer" : LAYERS_FULL}>
        <button
          type="button"
          className="layer-add"
          disabled={!canAdd}
          aria-label="New layer"
          aria-haspopup="menu"
          onClick={(event) => menu.openAt(event.currentTarget, kinds)}
        >
          <Plus aria-hidden size={15} />
          <span className="layer-add-text">New layer</span>
        </button>
      </Tooltip>
      {soloId !== null && (
        <TextButton className="layer-show-all" onClick={() => onSolo(null)}>
          Showing one layer: show all
        </TextButton>
      )}
      {menu.menu}
    </div>
  );
}

interface RowActions extends LayerListActions {
  readonly thumbnail: (layer: CrosshairLayer) => ReactNode;
}

interface RowProps {
  readonly layer: CrosshairLayer;
  readonly index: number;
  readonly last: boolean;
  readonly selected: boolean;
  readonly solo: boolean;
  /** Another layer is shown alone. */
  readonly dimmed: boolean;
  readonly canAdd: boolean;
  readonly dragging: boolean;
  readonly renaming: boolean;
  readonly actions: RowActions;
  readonly openMenu: ReturnType<typeof useContextMenu>["open"];
}

const LayerRow = memo(function LayerRow(row: RowProps) {
  const { layer, index, last, selected, solo, dimmed, dragging, renaming, canAdd, actions: props, openMenu } = row;
  const sortable = useSortable({ id: layer.id, disabled: renaming });
  const mark = motionMark(layer);
  const entries: MenuEntry[] = [
    { label: "Rename", onClick: () => props.onStartRename(layer.id) },
    { label: "Duplicate", hint: "Ctrl+D", disabled: !canAdd, onClick: () => props.onDuplicate(layer.id) },
    solo
      ? { label: "Show all layers", onClick: () => props.onSolo(null) }
      : { label: "Show only this layer", onClick: () => props.onSolo(layer.id) },
    { label: layer.locked ? "Unlock" : "Lock", onClick: () => props.onToggleLock(layer.id) },
    { label: "Move up", disabled: index === 0, onClick: () => props.onMove(layer.id, index - 1) },
    { label: "Move down", disabled: last, onClick: () => props.onMove(layer.id, index + 1) },
    { separator: true },
    { label: "Delete layer", danger: true, onClick: () => props.onDelete(layer.id) },
  ];
  // The row's own buttons neither select it nor start a drag.
  const own = { onPointerDown: (event: { stopPropagation(): void }) => event.stopPropagation() };

  return (
    <Tooltip text={layer.name}>
      <div
        ref={sortable.setNodeRef}
        role="listitem"
        aria-label={layer.name}
        className={classes(
          "layer-row",
          selected && "selected",
          !layer.visible && "hidden-layer",
          dragging && "dragging",
          dimmed && "dimmed",
        )}
        style={{ transform: CSS.Transform.toString(sortable.transform), transition: sortable.transition }}
        onClick={() => props.onSelect(layer.id)}
        onDoubleClick={() => props.onStartRename(layer.id)}
        onContextMenu={(event) => {
          props.onSelect(layer.id);
          openMenu(event, entries);
        }}
      >
        <div
          className="layer-grip"
          {...sortable.attributes}
          {...sortable.listeners}
          aria-label={`Layer ${layer.name}`}
          aria-current={selected || undefined}
          onKeyDown={(event) => {
            if (event.key === "Enter") props.onSelect(layer.id);
            sortable.listeners?.onKeyDown?.(event);
          }}
        >
          <span className="layer-swatch" style={{ background: layerSwatch(layer) }} />
          <span className="layer-thumb">{props.thumbnail(layer)}</span>
          <span className="layer-text">
            {renaming ? (
              <RenameField name={layer.name} onDone={(name) => props.onRename(layer.id, name)} />
            ) : (
              <span className="layer-name">{layer.name}</span>
            )}
            <span className="layer-caption">
              {layerCaption(layer)}
              {mark && (
                <Tooltip text={mark.title}>
                  <span className="layer-mark">
                    <mark.icon aria-label={mark.title} size={11} />
                  </span>
                </Tooltip>
              )}
            </span>
          </span>
        </div>
        <span className="layer-buttons" onClick={(event) => event.stopPropagation()}>
          <IconButton
            tiny
            {...own}
            icon={layer.locked ? Lock : LockOpen}
            on={layer.locked}
            title={layer.locked ? "Unlock" : "Lock (can't be picked or moved on the canvas)"}
            onClick={() => props.onToggleLock(layer.id)}
          />
          <IconButton
            tiny
            {...own}
            icon={Focus}
            on={solo}
            title={solo ? "Show all layers" : "Show only this layer"}
            onClick={() => props.onSolo(solo ? null : layer.id)}
          />
          <IconButton
            tiny
            {...own}
            icon={layer.visible ? Eye : EyeOff}
            title={layer.visible ? "Hide layer" : "Show layer"}
            onClick={() => props.onToggleVisible(layer.id)}
          />
        </span>
      </div>
    </Tooltip>
  );
});

/** The name as a text field; leaving it or Enter keeps the text, Escape drops it. */
function RenameField({ name, onDone }: { name: string; onDone: (name: string | null) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <input
      ref={input}
      className="layer-rename text-input"
      aria-label="Layer name"
      defaultValue={name}
      maxLength={LAYER_NAME_LIMIT}
      spellCheck={false}
      {...{ [KEEPS_ESCAPE_ATTRIBUTE]: "" }}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") input.current?.blur();
        if (event.key === "Escape") {
          event.preventDefault();
          cancelled.current = true;
          onDone(null);
        }
      }}
      onBlur={() => {
        if (!cancelled.current) onDone(input.current?.value ?? name);
      }}
    />
  );
}
