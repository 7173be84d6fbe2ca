import { useRef, useState, type ReactNode } from "react";
import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { Button, IconButton } from "./Button";
import { classes } from "./classes";
import { LayerContainerContext, useLayerContainer } from "./layerContainer";
import { useLayer } from "./useLayer";
import "./layers.css";

export interface ModalProps {
  readonly title: string;
  /** A small upper-case label above the title. */
  readonly eyebrow?: string;
  /** Called by the close button, Escape and a press on the dimmed backdrop. */
  readonly onClose: () => void;
  readonly children?: ReactNode;
  /** Buttons at the bottom right. */
  readonly footer?: ReactNode;
  /** 760 px instead of 460 px. */
  readonly wide?: boolean;
  readonly className?: string;
}

const TABBABLE = "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex='-1'])";

/**
 * A dialog over the dimmed window. Mount it to open it. The focus stays inside while it
 * is open and goes back where it was when it closes; popovers opened inside it are put
 * into it.
 */
export function Modal({ title, eyebrow, onClose, children, footer, wide, className }: ModalProps) {
  const [box, setBox] = useState<HTMLDivElement | null>(null);
  const body = useRef<HTMLDivElement>(null);
  const foot = useRef<HTMLElement>(null);
  const container = useLayerContainer();

  useLayer({
    contains: (node) => Boolean(box?.contains(node)),
    onEscape: onClose,
    onOutsidePress: onClose,
    onWindowBlur: () => "stay",
    panel: () => box,
  });

  // The element that had the focus before, to give it back afterwards.
  const before = useRef<Element | null>(null);
  if (before.current === null) before.current = document.activeElement;
  const restoreFocus = (event: Event) => {
    event.preventDefault();
    const previous = before.current;
    const active = document.activeElement;
    if (previous instanceof HTMLElement && previous.isConnected && (!active || active === document.body)) {
      previous.focus({ preventScroll: true });
    }
  };

  const keep = (event: Event) => event.preventDefault();
  return (
    <Dialog.Root open modal>
      <Dialog.Portal container={container}>
        <Dialog.Overlay className="modal-backdrop">
          <Dialog.Content
            ref={setBox}
            className={classes("modal", wide && "wide", className)}
            aria-describedby={undefined}
            onEscapeKeyDown={keep}
            onPointerDownOutside={keep}
            onInteractOutside={keep}
            onOpenAutoFocus={(event) => {
              // The first field of the body, else the first footer button, never the close button.
              event.preventDefault();
              const first =
                body.current?.querySelector<HTMLElement>(TABBABLE) ??
                foot.current?.querySelector<HTMLElement>(TABBABLE) ??
                box;
              first?.focus({ preventScroll: true });
            }}
            onCloseAutoFocus={restoreFocus}
          >
            <header className="modal-head">
              <div className="modal-heading">
                {eyebrow && <div className="eyebrow">{eyebrow}</div>}
                <Dialog.Title className="modal-title">{title}</Dialog.Title>
              </div>
              <IconButton icon={X} title="Close" onClick={onClose} />
            </header>
            <LayerContainerContext.Provider value={box}>
              <div ref={body} className="modal-body">
                {children}
              </div>
              {footer && (
                <footer ref={foot} className="modal-foot">
                  {footer}
                </footer>
              )}
            </LayerContainerContext.Provider>
          </Dialog.Content>
        </Dialog.Overlay>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export interface ConfirmDialogProps {
  readonly title: string;
  readonly body: ReactNode;
  /** The confirming button's text. */
  readonly confirm: string;
  /** An error-coloured confirm button (delete, reset). */
  readonly danger?: boolean;
  readonly onConfirm: () => void;
  readonly onClose: () => void;
}

/** "Cancel" or confirm; confirming runs `onConfirm` and then closes. */
export function ConfirmDialog({ title, body, confirm, danger, onConfirm, onClose }: ConfirmDialogProps) {
  return (
    <Modal
      title={title}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button
            variant={danger ? "danger" : "primary"}
            onClick={() => {
              onConfirm();
              onClose();
            }}
          >
            {confirm}
          </Button>
        </>
      }
    >
      <p className="dim confirm-body">{body}</p>
    </Modal>
  );
}
