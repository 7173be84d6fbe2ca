// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { leaveMainWindow, mountMainWindow } from "../../app/mainWindowTesting";

afterEach(leaveMainWindow);

async function openHud(options: Parameters<typeof mountMainWindow>[0] = {}) {
  const mounted = await mountMainWindow(options);
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "HUD" }));
  await screen.findByRole("heading", { name: "On-screen extras" });
  await act(async () => {});
  return { ...mounted, user };
}

const hud = (m: Awaited<ReturnType<typeof openHud>>) => m.settings.settingsStore.get().hud;

describe("on-screen extras page", () => {
  it("adds items with their texts, dims a hidden one and removes one", async () => {
    const m = await openHud();
    expect(screen.getByText("Nothing yet. Add a text, a counter, a timer or a clock above.")).toBeTruthy();
    for (const kind of ["Text", "Counter", "Timer"]) await m.user.click(screen.getByRole("button", { name: kind }));
    expect(hud(m).map((item) => [item.kind, item.side])).toEqual([
      ["text", "below"],
      ["counter", "above"],
      ["timer", "right"],
    ]);
    expect([...document.querySelectorAll(".hud-card-text")].map((text) => text.textContent)).toEqual(["gg", "Kills 0", "00:00"]);

    const text = screen.getByRole("region", { name: "Text: gg" });
    await m.user.clear(within(text).getByRole("textbox"));
    expect(screen.getByRole("region", { name: "Text: —" })).toBeTruthy();

    await m.user.click(within(screen.getByRole("region", { name: "Counter: Kills 0" })).getByRole("switch", { name: "Show Counter" }));
    expect(screen.getByRole("region", { name: "Counter: Kills 0" }).classList.contains("disabled")).toBe(true);
    expect(hud(m)[1]!.enabled).toBe(false);

    await m.user.click(within(screen.getByRole("region", { name: "Timer: 00:00" })).getByRole("button", { name: "Remove" }));
    expect(hud(m).map((item) => item.kind)).toEqual(["text", "counter"]);
  });

  it("disables the add buttons at twelve items", async () => {
    const items = Array.from({ length: 12 }, (_, index) => ({ kind: "text", id: `t${index}` }));
    await openHud({ settings: { hud: items } });
    for (const kind of ["Text", "Counter", "Timer", "Clock"]) {
      expect(screen.getByRole("button", { name: kind }).hasAttribute("disabled")).toBe(true);
    }
  });

  it("starts and stops a timer from its card", async () => {
    const m = await openHud({ settings: { hud: [{ kind: "timer", id: "t" }] } });
    await m.user.click(screen.getByRole("button", { name: "Start" }));
    expect(hud(m)[0]!.running).toBe(true);
    await m.user.click(screen.getByRole("button", { name: "Stop" }));
    expect(hud(m)[0]!.running).toBe(false);
  });
});
