/**
 * Hotkey codes: a Windows virtual-key code in bits 0-15 and the modifiers in bits
 * 16-19. The native poller reads the same layout, so the bits must not move.
 */
export type HotkeyCode = number;

const MOD_CTRL = 1;
const MOD_SHIFT = 2;
const MOD_ALT = 4;
const MOD_WIN = 8;
const MOD_MASK = 15;
const VK_MASK = 0xffff;
const MOD_SHIFT_BITS = 65536;

export function encodeHotkey(vk: number, mods: number): HotkeyCode {
  return (mods & MOD_MASK) * MOD_SHIFT_BITS + (vk & VK_MASK);
}

/** The modifier flags of a keyboard or mouse event. */
export interface ModifierFlags {
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly metaKey: boolean;
}

export function eventModifiers(event: ModifierFlags): number {
  return (
    (event.ctrlKey ? MOD_CTRL : 0) |
    (event.shiftKey ? MOD_SHIFT : 0) |
    (event.altKey ? MOD_ALT : 0) |
    (event.metaKey ? MOD_WIN : 0)
  );
}

const MODIFIER_CODE = /^(?:Shift|Control|Alt|Meta|OS)(?:Left|Right)?$/;

/** Physical keys that are gathered as modifiers rather than bound. */
export function isModifierCode(code: string): boolean {
  return MODIFIER_CODE.test(code);
}

function names(first: number, list: readonly string[]): [number, string][] {
  return list.map((name, i) => [first + i, name]);
}

function range(first: number, last: number, name: (n: number) => string): [number, string][] {
  return Array.from({ length: last - first + 1 }, (_, i) => [first + i, name(i)]);
}

/** Display names of virtual keys; codes without a name show as "Key <vk>". */
export const KEY_NAMES: Readonly<Record<number, string>> = Object.fromEntries([
  [1, "LMouse"],
  [2, "RMouse"],
  [4, "MMouse"],
  [5, "Mouse 4"],
  [6, "Mouse 5"],
  [8, "Backspace"],
  [9, "Tab"],
  [13, "Enter"],
  ...names(16, ["Shift", "Ctrl", "Alt", "Pause", "Caps Lock"]),
  [27, "Esc"],
  [32, "Space"],
  ...names(33, ["Page Up", "Page Down", "End", "Home", "Left", "Up", "Right", "Down"]),
  ...names(44, ["Print Screen", "Insert", "Delete"]),
  ...range(48, 57, (i) => String(i)),
  ...range(65, 90, (i) => String.fromCharCode(65 + i)),
  ...range(96, 105, (i) => `Num ${i}`),
  [106, "Num *"],
  [107, "Num +"],
  ...names(109, ["Num -", "Num .", "Num /"]),
  ...range(112, 135, (i) => `F${i + 1}`),
  [144, "Num Lock"],
  [145, "Scroll Lock"],
  ...names(160, ["Left Shift", "Right Shift", "Left Ctrl", "Right Ctrl", "Left Alt", "Right Alt"]),
  ...names(186, [";", "=", ",", "-", ".", "/", "`"]),
  ...names(219, ["[", "\\", "]", "'"]),
]);

/** Physical-key names (UI Events `code`) that no pattern of keyCodeToVk covers. */
export const CODE_TO_VK: Readonly<Record<string, number>> = {
  Backspace: 8,
  Tab: 9,
  Enter: 13,
  NumpadEnter: 13,
  Pause: 19,
  CapsLock: 20,
  Escape: 27,
  Space: 32,
  PageUp: 33,
  PageDown: 34,
  End: 35,
  Home: 36,
  ArrowLeft: 37,
  ArrowUp: 38,
  ArrowRight: 39,
  ArrowDown: 40,
  PrintScreen: 44,
  Insert: 45,
  Delete: 46,
  NumpadMultiply: 106,
  NumpadAdd: 107,
  NumpadSubtract: 109,
  NumpadDecimal: 110,
  NumpadDivide: 111,
  NumLock: 144,
  ScrollLock: 145,
  ShiftLeft: 160,
  ShiftRight: 161,
  ControlLeft: 162,
  ControlRight: 163,
  AltLeft: 164,
  AltRight: 165,
  Semicolon: 186,
  Equal: 187,
  Comma: 188,
  Minus: 189,
  Period: 190,
  Slash: 191,
  Backquote: 192,
  BracketLeft: 219,
  Backslash: 220,
  BracketRight: 221,
  Quote: 222,
};

/** The virtual key of a keyboard event's physical key, whatever the layout; 0 when it has none. */
export function keyCodeToVk(event: { readonly code: string }): number {
  const { code } = event;
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1]!.charCodeAt(0);
  match = /^Digit([0-9])$/.exec(code);
  if (match) return 48 + Number(match[1]);
  match = /^Numpad([0-9])$/.exec(code);
  if (match) return 96 + Number(match[1]);
  match = /^F([0-9]{1,2})$/.exec(code);
  if (match) {
    const n = Number(match[1]);
    if (n >= 1 && n <= 24) return 111 + n;
  }
  return Object.hasOwn(CODE_TO_VK, code) ? CODE_TO_VK[code]! : 0;
}

const MOUSE_BUTTON_VKS: readonly number[] = [1, 4, 2, 5, 6];

/** A page mouse button (0 main, 1 middle, 2 secondary, 3 back, 4 forward) as a virtual key. */
export function mouseButtonToVk(button: number): number {
  return Number.isInteger(button) ? (MOUSE_BUTTON_VKS[button] ?? 0) : 0;
}

const MODIFIER_LABELS: readonly [number, string][] = [
  [MOD_CTRL, "Ctrl"],
  [MOD_SHIFT, "Shift"],
  [MOD_ALT, "Alt"],
  [MOD_WIN, "Win"],
];

/** "Not set", or the modifiers then the key, joined with " + ". */
export function hotkeyLabel(code: HotkeyCode | null | undefined): string {
  if (!code) return "Not set";
  const vk = code % MOD_SHIFT_BITS;
  const mods = Math.floor(code / MOD_SHIFT_BITS) & MOD_MASK;
  const parts = MODIFIER_LABELS.filter(([bit]) => mods & bit).map(([, label]) => label);
  if (vk !== 0) parts.push(Object.hasOwn(KEY_NAMES, vk) ? KEY_NAMES[vk]! : `Key ${vk}`);
  return parts.join(" + ");
}
