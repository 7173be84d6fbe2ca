/**
 * Resolves once the page has had a turn: input, drawing and the host's answers run in
 * between. A message, not a timer: timers of a hidden page are throttled to one a second.
 */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
