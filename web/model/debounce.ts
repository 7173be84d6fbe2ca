/** Runs `action` once `delayMs` after the last of a burst of `schedule` calls. */
export function debounce(delayMs: number, action: () => void): { schedule(): void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    schedule() {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        action();
      }, delayMs);
    },
  };
}
