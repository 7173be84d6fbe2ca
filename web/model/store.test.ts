import { describe, expect, it, vi } from "vitest";
import { createStore } from "./store";

describe("createStore", () => {
  it.each([
    ["the same value", 1, 1, 0],
    ["an updater returning its argument", 1, (v: number) => v, 0],
    ["NaN over NaN", Number.NaN, Number.NaN, 0],
    ["-0 over +0", 0, -0, 1],
    ["a different value", 1, 2, 1],
  ])("set with %s notifies %#", (_name, initial, next, calls) => {
    const store = createStore<number>(initial);
    const listener = vi.fn();
    store.subscribe(listener);
    store.set(next as number | ((v: number) => number));
    expect(listener).toHaveBeenCalledTimes(calls);
  });

  it("compares records by identity, not content", () => {
    const record = { a: 1 };
    const store = createStore(record);
    const listener = vi.fn();
    store.subscribe(listener);
    record.a = 2;
    store.set(record);
    expect(listener).not.toHaveBeenCalled();
    store.set({ a: 2 });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("holds a listener once and removes it with one unsubscribe", () => {
    const store = createStore(0);
    const listener = vi.fn();
    const first = store.subscribe(listener);
    store.subscribe(listener);
    store.set(1);
    expect(listener).toHaveBeenCalledTimes(1);
    first();
    store.set(2);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("calls listeners in insertion order, with additions in the same pass and removals skipped", () => {
    const store = createStore(0);
    const order: string[] = [];
    const late = () => order.push("late");
    let removeThird: () => void = () => {};
    store.subscribe(() => {
      order.push("first");
      store.subscribe(late);
      removeThird();
    });
    store.subscribe(() => order.push("second"));
    removeThird = store.subscribe(() => order.push("third"));
    store.set(1);
    expect(order).toEqual(["first", "second", "late"]);
  });

  it("stores the value before a throwing listener stops the pass", () => {
    const store = createStore(0);
    const after = vi.fn();
    store.subscribe(() => {
      throw new Error("boom");
    });
    store.subscribe(after);
    expect(() => store.set(5)).toThrow("boom");
    expect(store.get()).toBe(5);
    expect(after).not.toHaveBeenCalled();
  });
});
