import { useId, useState, type ReactNode } from "react";
import { ChevronRight } from "lucide-react";
import { pageStorage } from "../model/pageStorage";
import { classes } from "./classes";
import "./rows.css";

export interface PanelSectionProps {
  /** Names the stored open state, "tarvex.section.<id>". */
  readonly id: string;
  readonly title: string;
  /** Content at the right of the header (buttons that act on the section). */
  readonly extra?: ReactNode;
  readonly children?: ReactNode;
  /** Open when nothing is stored; true unless stated. */
  readonly defaultOpen?: boolean;
  /** "props": the editor's property panel look (larger heading in the text colour). */
  readonly look?: "default" | "props";
  readonly className?: string;
}

export function sectionStorageKey(id: string): string {
  return `tarvex.section.${id}`;
}

function readOpen(id: string, fallback: boolean): boolean {
  const stored = pageStorage()?.getItem(sectionStorageKey(id));
  return stored === "1" ? true : stored === "0" ? false : fallback;
}

/**
 * A collapsible section whose open state is remembered across runs. The body exists only
 * while open.
 */
export function PanelSection({
  id,
  title,
  extra,
  children,
  defaultOpen = true,
  look = "default",
  className,
}: PanelSectionProps) {
  const [open, setOpen] = useState(() => readOpen(id, defaultOpen));
  const bodyId = useId();
  const toggle = () => {
    const next = !open;
    setOpen(next);
    // A failed write is not caught: the section still works for this view.
    pageStorage()?.setItem(sectionStorageKey(id), next ? "1" : "0");
  };
  return (
    <section className={classes("panel-section", look === "props" && "props", open && "open", className)}>
      <div className="panel-section-head">
        <button
          type="button"
          className="panel-section-toggle"
          aria-expanded={open}
          aria-controls={open ? bodyId : undefined}
          onClick={toggle}
        >
          <ChevronRight aria-hidden size={14} className="panel-section-chevron" />
          {title}
        </button>
        {extra && <div className="panel-section-extra">{extra}</div>}
      </div>
      {open && (
        <div id={bodyId} className="panel-section-body">
          {children}
        </div>
      )}
    </section>
  );
}
