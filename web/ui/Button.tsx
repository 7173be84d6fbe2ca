import { forwardRef, type ButtonHTMLAttributes } from "react";
import type { LucideIcon } from "lucide-react";
import { classes } from "./classes";
import { Tooltip } from "./Tooltip";
import "./buttons.css";

type NativeButton = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> & {
  /** "button" unless stated: a kit button never submits a form by accident. */
  readonly type?: "button" | "submit";
  /** The tooltip: the page's own, never the webview's. */
  readonly title?: string;
};

export interface ButtonProps extends NativeButton {
  /** "primary": accent with accent ink; "danger": the error colour with white text. */
  readonly variant?: "default" | "primary" | "danger";
  /** 28 px high with 12 px text instead of 32 px. */
  readonly small?: boolean;
  /** An icon before the text. */
  readonly icon?: LucideIcon;
}

/** The standard text button. */
export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "default", small, icon: Icon, className, type = "button", title, children, ...rest },
  ref,
) {
  return (
    <Tooltip text={title}>
      <button
        ref={ref}
        type={type}
        className={classes("button", variant !== "default" && variant, small && "small", className)}
        {...rest}
      >
        {Icon && <Icon aria-hidden size={small ? 14 : 16} />}
        {children}
      </button>
    </Tooltip>
  );
});

export interface IconButtonProps extends NativeButton {
  readonly icon: LucideIcon;
  /** Tooltip and accessible name. */
  readonly title: string;
  /** 22 px square instead of 32 px. */
  readonly tiny?: boolean;
  /** Lit: accent on accent-soft (a tool that is switched on). Also sets the pressed state. */
  readonly on?: boolean;
  /** Bordered panel-2 look, for buttons that sit on pictures or cards. */
  readonly solid?: boolean;
}

/** A square button with only an icon. */
export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { icon: Icon, title, tiny, on, solid, className, type = "button", ...rest },
  ref,
) {
  return (
    <Tooltip text={title}>
      <button
        ref={ref}
        type={type}
        aria-label={title}
        aria-pressed={on === undefined ? undefined : on}
        className={classes("icon-button", tiny && "tiny", on && "on", solid && "solid", className)}
        {...rest}
      >
        <Icon aria-hidden size={tiny ? 14 : 17} />
      </button>
    </Tooltip>
  );
});

/** A borderless button in secondary text. */
export const TextButton = forwardRef<HTMLButtonElement, NativeButton>(function TextButton(
  { className, type = "button", title, ...rest },
  ref,
) {
  return (
    <Tooltip text={title}>
      <button ref={ref} type={type} className={classes("text-button", className)} {...rest} />
    </Tooltip>
  );
});
