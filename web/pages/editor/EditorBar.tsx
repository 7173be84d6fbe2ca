import { useRef } from "react";
import {
  ArrowLeft,
  ClipboardPaste,
  Copy,
  Film,
  Layers,
  MoreHorizontal,
  PanelRightClose,
  PanelRightOpen,
  Redo2,
  Scissors,
  Undo2,
} from "lucide-react";
import { IconButton, Tooltip, useContextMenu, type MenuEntry } from "../../ui";
import { classes } from "../../ui/classes";
import type { EditorTab } from "./stagePose";

export const CROSSHAIR_NAME_LIMIT = 60;

export interface EditorBarProps {
  readonly name: string;
  readonly tab: EditorTab;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly hasSelection: boolean;
  readonly isBuiltin: boolean;
  readonly propsShown: boolean;
  readonly onBack: () => void;
  /** The name field took the focus: the start of a rename gesture. */
  readonly onNameBegin: () => void;
  readonly onName: (name: string) => void;
  readonly onTab: (tab: EditorTab) => void;
  readonly onUndo: () => void;
  readonly onRedo: () => void;
  readonly onCut: () => void;
  readonly onCopy: () => void;
  readonly onPaste: () => void;
  readonly onSaveCopy: () => void;
  readonly onRevert: () => void;
  readonly onToggleProps: () => void;
}

const TABS: readonly { tab: EditorTab; label: string; icon: typeof Layers }[] = [
  { tab: "constructor", label: "Constructor", icon: Layers },
  { tab: "animation", label: "Animation", icon: Film },
];

/** The editor's header: back, the crosshair's name, the tabs and the actions. */
export function EditorBar(props: EditorBarProps) {
  const { name, tab, canUndo, canRedo, hasSelection, isBuiltin, propsShown } = props;
  const menu = useContextMenu();
  const more = useRef<HTMLButtonElement>(null);
  const moreEntries: MenuEntry[] = [
    { label: "Save as a copy", hint: "Keep this one as it is", onClick: props.onSaveCopy },
    ...(isBuiltin
      ? [{ label: "Revert to original", hint: "Undo all your changes to this built-in", onClick: props.onRevert }]
      : []),
  ];
  return (
    <header className="editor-bar">
      <IconButton icon={ArrowLeft} title="Back to the library" onClick={props.onBack} />
      <input
        className="editor-name text-input"
        aria-label="Crosshair name"
        value={name}
        maxLength={CROSSHAIR_NAME_LIMIT}
        spellCheck={false}
        onFocus={props.onNameBegin}
        onChange={(event) => props.onName(event.target.value)}
      />
      <div className="editor-tabs" role="tablist" aria-label="Editor">
        {TABS.map(({ tab: id, label, icon: Icon }) => (
          <Tooltip key={id} text={label}>
            <button
              type="button"
              role="tab"
              aria-label={label}
              aria-selected={tab === id}
              data-tour={id === "animation" ? "anim-tab" : undefined}
              className={classes("editor-tab", tab === id && "selected")}
              onClick={() => props.onTab(id)}
            >
              <Icon aria-hidden size={15} />
              <span className="editor-tab-label">{label}</span>
            </button>
          </Tooltip>
        ))}
      </div>
      <div className="editor-actions">
        <IconButton icon={Undo2} title="Undo (Ctrl+Z)" disabled={!canUndo} onClick={props.onUndo} />
        <IconButton icon={Redo2} title="Redo (Ctrl+Y)" disabled={!canRedo} onClick={props.onRedo} />
        <span className="editor-separator editor-clipboard" role="separator" />
        <IconButton
          className="editor-clipboard"
          icon={Scissors}
          title="Cut layer (Ctrl+X)"
          disabled={!hasSelection}
          onClick={props.onCut}
        />
        <IconButton
          className="editor-clipboard"
          icon={Copy}
          title="Copy layer (Ctrl+C)"
          disabled={!hasSelection}
          onClick={props.onCopy}
        />
        <IconButton
          className="editor-clipboard"
          icon={ClipboardPaste}
          title="Paste layer (Ctrl+V). Ctrl+V with a copied picture adds the picture."
          onClick={props.onPaste}
        />
        <span className="editor-separator" role="separator" />
        <IconButton
          ref={more}
          icon={MoreHorizontal}
          title="More"
          aria-haspopup="menu"
          onClick={() => more.current && menu.openAt(more.current, moreEntries)}
        />
        <IconButton
          icon={propsShown ? PanelRightClose : PanelRightOpen}
          title={propsShown ? "Hide properties" : "Show properties"}
          onClick={props.onToggleProps}
        />
      </div>
      {menu.menu}
    </header>
  );
}
