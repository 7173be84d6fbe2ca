/** A feedback thread as the service keeps it, for the feedback page's browser tests. */
const THREAD = {
  status: "replied",
  messages: [
    { id: "1", author: "user", body: "[Bug] The crosshair flickers in borderless mode.\n\n— Tarvex 1.2.3 · Windows", created_at: "2026-03-05T14:07:00Z" },
    { id: "2", author: "admin", body: "Thanks! Could you try turning off the screen capture option?", created_at: "2026-03-05T16:30:00Z" },
  ],
};

// The service as the host's HTTP commands would carry it: one answer fits every request.
export const SERVICE_ANSWERS = {
  "host.http.origins": { service: "https://service.test", attribution: "https://attribution.test" },
  "host.http.fetch": 1,
  "host.http.fetch_send": { status: 200, headers: [["content-type", "application/json"]] },
  "host.http.fetch_read_body": JSON.stringify({ token: "device-token", thread: THREAD }),
};
