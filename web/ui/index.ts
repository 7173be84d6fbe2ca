/*
 * The main window's controls. Import from here ("../ui"); the tokens stylesheet comes
 * with it. See README.md beside this file for the looks and the rules they follow.
 */
import "./tokens.css";

export { Button, IconButton, TextButton, type ButtonProps, type IconButtonProps } from "./Button";
export { classes } from "./classes";
export { Slider, type SliderProps } from "./Slider";
export { ScrubField, type ScrubFieldProps } from "./ScrubField";
export {
  formatStepValue,
  shownValue,
  snapValue,
  type NumericProps,
} from "./numeric";
export { ColorField, type ColorFieldProps } from "./ColorField";
export { addRecentColor, COLOR_SWATCHES, readRecentColors, RECENT_COLORS_KEY } from "./colors";
export { ToggleSwitch, type ToggleSwitchProps } from "./ToggleSwitch";
export { SelectMenu, type SelectMenuProps, type SelectOption } from "./SelectMenu";
export { SegmentedControl, type SegmentedControlProps, type SegmentOption } from "./SegmentedControl";
export { HotkeyField, type HotkeyFieldProps } from "./HotkeyField";
export { claimHotkeyPause, HOTKEY_RESUME_DELAY_MS } from "./hotkeyPause";
export { Pill, PillToggle, type PillProps, type PillToggleProps } from "./Pill";
export { Popover, type PopoverCloseReason, type PopoverPoint, type PopoverProps } from "./Popover";
export { Tooltip, TOOLTIP_ATTRIBUTE, TooltipProvider, type TooltipProps } from "./Tooltip";
export { MenuList, type MenuEntry, type MenuItem, type MenuListProps } from "./MenuList";
export { useContextMenu, type ContextMenu, type MenuTriggerEvent } from "./useContextMenu";
export { ConfirmDialog, Modal, type ConfirmDialogProps, type ModalProps } from "./Modal";
export { SettingsList, SettingsRow, type SettingsRowProps } from "./SettingsRow";
export { PanelSection, sectionStorageKey, type PanelSectionProps } from "./PanelSection";
export { dismissToast, failureMessage, showErrorToast, showToast, toastStore, type Toast, type ToastTone } from "./toasts";
export { ToastHost } from "./ToastHost";
export { KEEPS_ESCAPE_ATTRIBUTE, openLayerCount, pushLayer, type Layer } from "./layers";
export { useLayer } from "./useLayer";
export { BACKDROPS, backdropStyle, CUSTOM_BACKDROP, type Backdrop } from "./backdrops";
export { chooseBackdrop, chooseCustomBackdrop, removeCustomBackdrop } from "./backdropChoice";
export { useBackdropStyle } from "./useBackdropStyle";
export { BackdropButton, type BackdropButtonProps } from "./BackdropButton";
export { CrosshairThumbnail, type CrosshairThumbnailProps } from "./CrosshairThumbnail";
export { LivePreview, type LivePreviewProps, type PreviewInput } from "./LivePreview";
export { useReleaseOnUnmount } from "./useReleaseOnUnmount";
export { BoundedTextArea, type BoundedTextAreaProps } from "./BoundedTextArea";
