// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { createStore, useStore } from "./store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("useStore", () => {
  it("re-renders only when the selected value changes", async () => {
    const store = createStore({ sort: "name", count: 0 });
    const selectSort = (v: { sort: string }) => v.sort;
    let renders = 0;
    function View() {
      renders++;
      return <span>{useStore(store, selectSort)}</span>;
    }
    const container = document.createElement("div");
    const root = createRoot(container);
    await act(async () => root.render(<View />));
    expect(container.textContent).toBe("name");
    const before = renders;
    await act(async () => store.set((v) => ({ ...v, count: v.count + 1 })));
    expect(renders).toBe(before);
    await act(async () => store.set((v) => ({ ...v, sort: "date" })));
    expect(container.textContent).toBe("date");
    await act(async () => root.unmount());
  });
});
