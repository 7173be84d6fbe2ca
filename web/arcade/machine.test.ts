import { describe, expect, it } from "vitest";
import type { ArcadeGameDef, ArcadeGameInstance, ArcadeInput, ControlHint, GameState } from "./game";
import { ArcadeMachine, hintGaps, SCREEN_SIZE, STEP_SECONDS, type MachineKey } from "./machine";
import { ARCADE_PALETTE, fillRect, textWidth } from "./primitives";
import type { ArcadeRecord } from "./records";
import { PixelSurface } from "./testing/pixelSurface";

/** A game that scores 10 for each "up", ends on "down" and remembers what it was handed. */
class ScriptedGame implements ArcadeGameInstance {
  score = 0;
  state: GameState = "playing";
  inits = 0;
  readonly inputs: ArcadeInput[] = [];
  constructor(
    readonly lives?: number,
    readonly label?: string,
  ) {}
  init() {
    this.inits += 1;
    this.score = 0;
    this.state = "playing";
  }
  update(_dt: number, input: ArcadeInput) {
    this.inputs.push(input);
    for (const action of input.pressed) {
      if (action === "up") this.score += 10;
      if (action === "down") this.state = "over";
    }
  }
  draw(s: PixelSurface) {
    fillRect(s, 0, 0, 1, 1, "#123456");
  }
}

function setUp(records: Record<string, ArcadeRecord[]> = {}, lives?: number) {
  const sounds: string[] = [];
  const submitted: [string, number][] = [];
  let closes = 0;
  let on = false;
  const created: ScriptedGame[] = [];
  const games: ArcadeGameDef[] = ["one", "two", "three"].map((id, i) => ({
    id,
    name: id.toUpperCase(),
    controls: [["◄/►", "MOVE"]],
    create: () => {
      const game = new ScriptedGame(i === 2 ? lives : undefined, i === 2 ? "LV 1" : undefined);
      created.push(game);
      return game;
    },
    preview: (s) => fillRect(s, -5, -5, 20, 20, "#654321"),
  }));
  const machine = new ArcadeMachine({
    games,
    records: {
      recordsOf: (game) => records[game] ?? [],
      best: (game) => records[game]?.[0]?.score ?? 0,
      submit: (game, score) => {
        submitted.push([game, score]);
        return score >= 100 ? 0 : -1;
      },
    },
    sound: {
      enabled: () => on,
      setEnabled: (next) => {
        on = next;
      },
      sfx: (name) => sounds.push(on ? name : `(${name})`),
    },
    random: () => 0.5,
    onClose: () => {
      closes += 1;
    },
  });
  const press = (...keys: (string | MachineKey)[]) =>
    keys.map((k) => machine.keyDown(typeof k === "string" ? key(k) : k));
  return { machine, sounds, submitted, created, press, closes: () => closes, soundOn: () => on };
}

const CODES: Record<string, string> = {
  ArrowLeft: "ArrowLeft",
  ArrowRight: "ArrowRight",
  ArrowUp: "ArrowUp",
  ArrowDown: "ArrowDown",
  " ": "Space",
  Enter: "Enter",
  Escape: "Escape",
  p: "KeyP",
};
const key = (name: string, repeat = false): MachineKey => ({ key: name, code: CODES[name] ?? "", repeat });
const repeated = (name: string) => key(name, true);

function steps(machine: ArcadeMachine, seconds: number) {
  for (let i = 0; i < Math.round(seconds / STEP_SECONDS); i++) machine.update(STEP_SECONDS);
}

describe("the menu", () => {
  it.each([
    ["right", ["ArrowRight"], { gameIndex: 1, menuIndex: 0 }, ["(move)"]],
    ["left wraps", ["ArrowLeft"], { gameIndex: 2, menuIndex: 0 }, ["(move)"]],
    ["held right repeats", ["ArrowRight", repeated("ArrowRight"), repeated("ArrowRight")], { gameIndex: 0 }, ["(move)", "(move)", "(move)"]],
    ["D by position", [{ key: "d", code: "KeyD", repeat: false }], { gameIndex: 1 }, ["(move)"]],
    ["A on a French keyboard (Q there)", [{ key: "q", code: "KeyA", repeat: false }], { gameIndex: 2 }, ["(move)"]],
    ["down", ["ArrowDown"], { menuIndex: 1 }, ["(move)"]],
    ["held down cycles", ["ArrowDown", repeated("ArrowDown"), repeated("ArrowDown"), repeated("ArrowDown")], { menuIndex: 0 }, ["(move)", "(move)", "(move)", "(move)"]],
    ["up wraps", ["ArrowUp"], { menuIndex: 3 }, ["(move)"]],
    ["records", ["ArrowDown", "Enter"], { screen: "records", menuIndex: 1 }, ["(move)", "(select)"]],
    ["play with Space", [" "], { screen: "game" }, ["(select)"]],
    ["a repeated Enter", [repeated("Enter")], { screen: "menu" }, []],
  ] as const)("%s", (_, keys, expected, sounds) => {
    const t = setUp();
    t.press(...keys);
    expect(t.machine).toMatchObject(expected);
    expect(t.sounds).toEqual(sounds);
  });

  it("turns the sound on and off from its item, heard only when it is on", () => {
    const t = setUp();
    t.press("ArrowDown", "ArrowDown", "Enter");
    expect([t.soundOn(), t.sounds.at(-1)]).toEqual([true, "select"]);
    t.press("Enter");
    expect([t.soundOn(), t.sounds.at(-1)]).toEqual([false, "(select)"]);
  });

  it.each([
    ["Escape", ["Escape"]],
    ["the close item", ["ArrowUp", "Enter"]],
  ])("closes with %s", (_, keys) => {
    const t = setUp();
    t.press(...keys);
    expect(t.closes()).toBe(1);
  });

  it.each([
    ["menu", [], ["ArrowLeft", " ", "Enter", "KeyW"], ["Escape", "p", "x", "Tab"]],
    ["records", ["ArrowDown", "Enter"], ["ArrowRight", "Enter"], ["p", "x"]],
    ["game", ["Enter"], ["Escape", "p", "Enter", " ", "ArrowUp"], ["x", "Tab", "F5"]],
  ])("on the %s screen tells which keys it handled", (_, before, handled, ignored) => {
    for (const name of handled) {
      const t = setUp();
      t.press(...before);
      const k = name === "KeyW" ? { key: "w", code: "KeyW", repeat: false } : key(name);
      expect([name, t.machine.keyDown(k)]).toEqual([name, true]);
    }
    for (const name of ignored) {
      const t = setUp();
      t.press(...before);
      expect([name, t.machine.keyDown(key(name))]).toEqual([name, false]);
    }
  });

  it("decays the preview slide and lights the arrow of the last change for 0.18 s", () => {
    const t = setUp();
    t.press("ArrowLeft");
    expect([t.machine.slide, t.machine.arrowDirection, t.machine.arrowFlash]).toEqual([-1, -1, 0.18]);
    steps(t.machine, 0.17);
    expect(t.machine.arrowFlash).toBeGreaterThan(0);
    expect(t.machine.slide).toBeLessThan(0);
    steps(t.machine, 0.2);
    expect([t.machine.slide, t.machine.arrowFlash]).toEqual([0, 0]);
  });
});

describe("the records screen", () => {
  const records = { two: [{ score: 70, date: "2026-03-07T12:00:00.000Z" }] };

  it("reads the records of each game it turns to and goes back with Escape, Enter or Space", () => {
    for (const back of ["Escape", "Enter", " "]) {
      const t = setUp(records);
      t.press("ArrowDown", "Enter");
      expect(t.machine.records).toEqual([]);
      t.press("ArrowRight");
      expect([t.machine.screen, t.machine.records]).toEqual(["records", records.two]);
      t.press(back);
      expect(t.machine.screen).toBe("menu");
      expect(t.sounds.at(-1)).toBe("(move)");
    }
  });
});

describe("the game screen", () => {
  it("starts with the stored best and hands the game its presses in order, once", () => {
    const t = setUp({ one: [{ score: 40, date: "x" }] });
    t.press("Enter");
    expect(t.machine.best).toBe(40);
    const game = t.created[0]!;
    t.press("ArrowUp", "ArrowLeft", repeated("ArrowLeft"), " ");
    t.machine.keyUp(key("ArrowUp"));
    t.machine.update(STEP_SECONDS);
    t.machine.update(STEP_SECONDS);
    expect(game.inputs.map((input) => input.pressed)).toEqual([["up", "left", "fire"], []]);
    expect(game.inputs[1]!.held).toEqual({ left: true, right: false, up: false, down: false, fire: true });
    expect(game.score).toBe(10);
  });

  it("pauses and resumes with P while playing, and drops presses while paused", () => {
    const t = setUp();
    t.press("Enter", "p");
    expect([t.machine.paused, t.sounds.at(-1)]).toEqual([true, "(move)"]);
    t.press(repeated("p"), "ArrowUp", { key: "P", code: "KeyP", repeat: false });
    expect(t.machine.paused).toBe(false);
    t.machine.update(STEP_SECONDS);
    expect(t.created[0]!.inputs.map((input) => input.pressed)).toEqual([[]]);
  });

  it("submits the score once when the game ends, and plays the record tune for a record", () => {
    for (const [score, rank, tune] of [
      [10, -1, "over"],
      [100, 0, "record"],
    ] as const) {
      const t = setUp();
      t.press("ArrowDown", "ArrowDown", "Enter", "ArrowUp", "ArrowUp", "Enter");
      for (let i = 0; i < score / 10; i++) t.press("ArrowUp");
      t.press("ArrowDown");
      steps(t.machine, 1);
      expect(t.submitted).toEqual([["one", score]]);
      expect(t.machine.rank).toBe(rank);
      expect(t.sounds.filter((s) => s === tune)).toHaveLength(1);
      expect(t.machine.overTime).toBeCloseTo(1, 6);
    }
  });

  it("takes Enter for a new round only 0.7 s after the end, resetting the same game", () => {
    const t = setUp();
    t.press("Enter", "ArrowDown");
    steps(t.machine, 0.5);
    t.press("Enter");
    expect(t.created[0]!.state).toBe("over");
    steps(t.machine, 0.25);
    t.press(repeated("Enter"));
    expect(t.created[0]!.state).toBe("over");
    t.press("Enter");
    expect(t.created).toHaveLength(1);
    expect(t.created[0]!.inits).toBe(1);
    expect(t.machine).toMatchObject({ screen: "game", overTime: 0, rank: -1, recorded: false, paused: false });
  });

  it("does not pause a game that is over", () => {
    const t = setUp();
    t.press("Enter", "ArrowDown");
    t.machine.update(STEP_SECONDS);
    t.press("p");
    t.machine.blur();
    expect(t.machine.paused).toBe(false);
  });

  it("goes back to the menu with Escape, dropping the game, also while paused", () => {
    const t = setUp();
    t.press("Enter", "p", "Escape");
    expect(t.machine).toMatchObject({ screen: "menu", game: undefined, paused: false });
    t.press("Enter");
    expect(t.created).toHaveLength(2);
  });

  it("pauses on losing the focus and lets go of every key", () => {
    const t = setUp();
    t.press("Enter", "ArrowLeft", "ArrowUp");
    t.machine.blur();
    expect(t.machine.paused).toBe(true);
    expect(t.machine.pendingActions).toEqual([]);
    expect(Object.values(t.machine.heldActions)).toEqual([false, false, false, false, false]);
  });
});

describe("drawing", () => {
  it.each<[string, ControlHint[], number, number]>([
    ["a short line", [["◄/►", "GAME"], ["ESC", "CLOSE"]], 3, 7],
    [
      "the menu's line, which fits",
      [["◄/►", "GAME"], ["▲/▼", "MENU"], ["ENTER", "SELECT"], ["ESC", "CLOSE"]],
      3,
      7,
    ],
  ])("spaces %s", (_, pairs, keyGap, pairGap) => {
    const gaps = hintGaps(pairs);
    expect([gaps.keyGap, gaps.pairGap]).toEqual([keyGap, pairGap]);
    const text = pairs.reduce((sum, [k, a]) => sum + textWidth(k, "small") + textWidth(a, "small"), 0);
    expect(gaps.width).toBe(text + keyGap * pairs.length + pairGap * (pairs.length - 1));
  });

  // Four pairs of one-pixel glyphs whose text adds up to `text` pixels: the line is
  // text + 4 key gaps + 3 pair gaps, cut down to 168.
  it.each([
    [134, 3, 7],
    [136, 3, 6],
    [142, 2, 5],
    [148, 2, 4],
    [160, 2, 3],
  ])("with %d px of text cuts the pair gap to 5, then the key gap to 2, then the pair gap to 3", (text, keyGap, pairGap) => {
    const dots = (n: number) => ".".repeat(n);
    const pairs: ControlHint[] = [[dots((text - 16) / 2 - 1), "."], ["I", "I"], ["I", "I"], ["I", "I"]];
    expect(hintGaps(pairs)).toMatchObject({ keyGap, pairGap });
  });

  const colorsIn = (s: PixelSurface, x: number, y: number, w: number, h: number) => {
    const seen = new Set<string>();
    for (let r = y; r < y + h; r++) for (let c = x; c < x + w; c++) seen.add(s.at(c, r) ?? "");
    return seen;
  };

  it("draws the menu: title, preview in its box, the selected item on its bar", () => {
    const t = setUp();
    const s = new PixelSurface(SCREEN_SIZE, SCREEN_SIZE);
    t.machine.draw(s);
    const p = ARCADE_PALETTE;
    expect(s.at(35, 35)).toBe("#654321");
    expect(s.at(29, 29)).toBeUndefined();
    expect(s.at(30, 30)).toBe(p.dim);
    expect(s.at(46, 117)).toBe(p.accent);
    expect(s.at(48, 117)).not.toBe(undefined);
    expect(s.at(43, 13)).toBe(p.accent);
    expect(s.at(42, 13)).toBe(p.line2);
    expect(colorsIn(s, 54, 119, 40, 7).has(p.white)).toBe(true);
    expect(colorsIn(s, 54, 129, 40, 7).has(p.mid)).toBe(true);
    expect(colorsIn(s, 0, 163, 172, 5).has(p.mid)).toBe(true);
  });

  it("draws hearts for the lives left, the label left of them, and a pause panel", () => {
    const t = setUp({}, 2);
    t.press("ArrowLeft", "Enter", "p");
    const s = new PixelSurface(SCREEN_SIZE, SCREEN_SIZE);
    t.machine.draw(s);
    const p = ARCADE_PALETTE;
    expect([s.at(152, 5), s.at(158, 5), s.at(164, 5)]).toEqual([p.accent, p.accent, p.line2]);
    expect(colorsIn(s, 130, 6, 17, 5).has(p.mid)).toBe(true);
    expect(s.at(4, 17)).toBe(`${p.field}@0.78`);
    expect(colorsIn(s, 4, 75, 164, 15).has(p.white)).toBe(true);
    expect(s.at(3, 16)).toBe(p.line2);
  });

  it("draws the records, an empty row as dashes", () => {
    const t = setUp({ one: [{ score: 420, date: "2026-03-07T12:00:00.000Z" }] });
    t.press("ArrowDown", "Enter");
    const s = new PixelSurface(SCREEN_SIZE, SCREEN_SIZE);
    t.machine.draw(s);
    const p = ARCADE_PALETTE;
    expect(colorsIn(s, 36, 63, 5, 7).has(p.gold)).toBe(true);
    expect(colorsIn(s, 60, 63, 30, 7).has(p.white)).toBe(true);
    expect(colorsIn(s, 95, 64, 42, 5).has(p.dim)).toBe(true);
    expect(colorsIn(s, 60, 76, 30, 7).has(p.line2)).toBe(true);
    expect(colorsIn(s, 40, 141, 90, 5).has(p.mid)).toBe(false);
  });
});
