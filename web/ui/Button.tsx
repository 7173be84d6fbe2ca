import { forwardRef, type ButtonHTMLAttributes } from "react";
import type { LucideIcon } from "lucide-react";
import { classes } from "./classes";
import "./buttons.css";

type NativeButton = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> & {
  /** "button" unless stated: a kit button never submits a form by accident. */
  readonly type?: "button" | "submit";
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
  { variant = "default", small, icon: Icon, className, type = "button", children, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={classes("button", variant !== "default" && variant, small && "small", className)}
      {...rest}
    >
      {Icon && <Icon aria-hidden size={small ? 14 : 16} />}
      {children}
    </button>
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
    <button
      ref={ref}
      type={type}
      title={title}
      aria-label={title}
      aria-pressed={on === undefined ? undefined : on}
      className={classes("icon-button", tiny && "tiny", on && "on", solid && "solid", className)}
      {...rest}
    >
      <Icon aria-hidden size={tiny ? 14 : 17} />
    </button>
  );
});

/** A borderless button in secondary text. */
export const TextButton = forwardRef<HTMLButtonElement, NativeButton>(function TextButton(
  { className, type = "button", ...rest },
  ref,
) {
  return <button ref={ref} type={type} className={classes("text-button", className)} {...rest} />;
});
