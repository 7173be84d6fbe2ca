/** Runs `action` once `delayMs` after the last of a burst of `schedule` calls. */
export function debounce(delayMs: number, action: () => void): { schedule(): void; flush(): void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    action();
  };
  return {
    schedule() {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(run, delayMs);
    },
    /** Runs a scheduled action now instead of later; nothing when none is waiting. */
    flush() {
      if (timer === undefined) return;
      clearTimeout(timer);
      run();
    },
  };
}
