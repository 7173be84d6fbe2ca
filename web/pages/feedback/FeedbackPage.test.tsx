// @vitest-environment jsdom
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { fireEvent } from "@testing-library/react";
import { leaveMainWindow, mountMainWindow } from "../../app/mainWindowTesting";
import { SHOWN_BODY_LIMIT, THREAD_STEP, THREAD_WINDOW } from "./threadWindow";

/*
 * The feedback page over the service stand-in: the fake host sends the page's HTTP
 * requests to it for real, so its scripted faults reach the page as the program would
 * see them. The stand-in is started here rather than by its own starter, which finds its
 * server by a file URL that the page environment cannot make.
 */

interface StandInControl {
  readonly origin: string;
  call(method: string, path: string, body?: unknown): Promise<Record<string, unknown>>;
  stop(): void;
}

async function startStandIn(): Promise<StandInControl> {
  const server = resolve(__dirname, "../../../tests/service/server.mjs");
  const child = spawn(process.execPath, [server, "--exit-with-stdin"], { stdio: ["pipe", "pipe", "inherit"] });
  const [first] = (await once(createInterface({ input: child.stdout }), "line")) as [string];
  const port = Number(first);
  return {
    origin: `http://localhost:${port}`,
    async call(method, path, body) {
      const response = await fetch(`http://127.0.0.1:${port}/__standin${path}`, {
        method,
        headers: body === undefined ? undefined : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return (await response.json()) as Record<string, unknown>;
    },
    stop: () => child.kill("SIGTERM"),
  };
}

let standIn: StandInControl;
beforeAll(async () => {
  standIn = await startStandIn();
});
afterAll(() => standIn.stop());
afterEach(async () => {
  await leaveMainWindow();
  await standIn.call("POST", "/reset");
});

/** The host's HTTP commands, carried out with the test's own fetch. */
function httpAnswers() {
  const pending = new Map<number, { url: string; init: RequestInit; response?: Response }>();
  let next = 1;
  return {
    "host.http.origins": { service: standIn.origin, attribution: standIn.origin },
    "host.http.fetch": (args: { url: string; method: string; headers: [string, string][]; body: string | null }) => {
      pending.set(next, { url: args.url, init: { method: args.method, headers: args.headers, body: args.body ?? undefined } });
      return next++;
    },
    "host.http.fetch_send": async ({ rid }: { rid: number }) => {
      const request = pending.get(rid)!;
      try {
        request.response = await fetch(request.url, request.init);
      } catch {
        pending.delete(rid);
        throw "the request failed: Couldn't connect to server";
      }
      return { status: request.response.status, headers: [...request.response.headers] };
    },
    "host.http.fetch_read_body": async ({ rid }: { rid: number }) => {
      const text = await pending.get(rid)!.response!.text();
      pending.delete(rid);
      return text;
    },
    overlay_status: { visible: true, enabled: true, elevated: false },
  };
}

async function openFeedback() {
  const mounted = await mountMainWindow({ answers: httpAnswers() });
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: /^Feedback/ }));
  await screen.findByRole("heading", { name: "Feedback" });
  await waitFor(() => expect(screen.queryByText("Loading your conversation…")).toBeNull());
  return { ...mounted, user };
}

const textArea = () => screen.getByRole("textbox", { name: "Your message" }) as HTMLTextAreaElement;
const sentMessages = async () =>
  ((await standIn.call("GET", "/log")).requests as { method: string; path: string; body: string }[])
    .filter((request) => request.method === "POST" && request.path === "/api/feedback")
    .map((request) => (JSON.parse(request.body) as { message: string }).message);

describe("feedback page", () => {
  it("sends the kind and the trimmed text with Ctrl+Enter, shows the thread and clears the text", async () => {
    const m = await openFeedback();
    expect(screen.getByText("No messages yet")).toBeTruthy();
    await m.user.click(screen.getByRole("button", { name: /Idea/ }));
    await m.user.click(screen.getByRole("switch", { name: "Attach app and system info" }));
    await m.user.type(textArea(), "   a dark theme for the arcade  ");
    await m.user.keyboard("{Control>}{Enter}{/Control}");
    await screen.findByText("[Idea] a dark theme for the arcade");
    expect(await sentMessages()).toEqual(["[Idea] a dark theme for the arcade"]);
    expect(textArea().value).toBe("");
    expect(screen.getByText("Waiting for a reply")).toBeTruthy();
    expect(screen.getByText(/^You · /)).toBeTruthy();
  });

  it("attaches the information line by default and sends nothing for a blank text", async () => {
    const m = await openFeedback();
    await m.user.type(textArea(), "   ");
    await m.user.keyboard("{Control>}{Enter}{/Control}");
    expect(screen.getByRole("button", { name: "Send" }).hasAttribute("disabled")).toBe(true);
    await m.user.type(textArea(), "crash on start");
    await m.user.keyboard("{Control>}{Enter}{/Control}");
    await waitFor(async () => expect(await sentMessages()).toHaveLength(1));
    const [message] = await sentMessages();
    expect(message).toMatch(/^\[Bug\] crash on start\n\n— Tarvex 1\.2\.3 · Windows · \d+×\d+ @ \d+% · overlay on, showing · screen auto · blocked list$/);
  });

  it.each([
    ["too many messages", { kind: "status", status: 429 }, "You're sending messages very fast. Wait a minute and try again."],
    ["a server error", { kind: "status", status: 500 }, "Your message didn't send. Check your connection and try again."],
    ["a dropped connection", { kind: "drop" }, "Your message didn't send. Please try again."],
  ] as const)("keeps the text after %s", async (_name, fault, text) => {
    const m = await openFeedback();
    await standIn.call("POST", "/faults", { path: "/api/feedback", method: "POST", ...fault });
    await m.user.click(screen.getByRole("switch", { name: "Attach app and system info" }));
    await m.user.type(textArea(), "hello");
    await m.user.click(screen.getByRole("button", { name: "Send" }));
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(textArea().value).toBe("hello");
  });

  it("shows a slow send as sending, and the support team's answer with the thread's status", async () => {
    const m = await openFeedback();
    await standIn.call("POST", "/faults", { path: "/api/feedback", method: "POST", kind: "hold", times: 1 });
    await m.user.click(screen.getByRole("switch", { name: "Attach app and system info" }));
    await m.user.type(textArea(), "first");
    await m.user.click(screen.getByRole("button", { name: "Send" }));
    await screen.findByRole("button", { name: "Sending…" });
    await m.user.keyboard("{Control>}{Enter}{/Control}");
    await waitFor(async () => expect((await standIn.call("GET", "/held")).count).toBe(1));
    await standIn.call("POST", "/held/release");
    await screen.findByText("[Bug] first");
    expect(await sentMessages()).toHaveLength(1);

    const deviceId = localStorage.getItem("tarvex.device.id.v1")!;
    await standIn.call("POST", "/feedback/reply", { hardware_id: deviceId, body: "Thanks, fixed in the next version", status: "replied" });
    // Opening the page again asks for the conversation again.
    await m.user.click(screen.getByRole("button", { name: "Library" }));
    await m.user.click(screen.getByRole("button", { name: /^Feedback/ }));
    await screen.findByText("Thanks, fixed in the next version");
    expect(screen.getByText("Thanks, fixed in the next version")).toBeTruthy();
    expect(screen.getByText(/^Tarvex team · /)).toBeTruthy();
    expect(screen.getByText("Replied")).toBeTruthy();
  });

  it("fails to load without a connection and says so", async () => {
    await standIn.call("POST", "/faults", { path: "/api/*", kind: "drop" });
    await openFeedback();
    expect(screen.getByRole("alert").textContent).toBe("Couldn't load your messages. Check your connection and try again.");
    await act(async () => {});
  });
});

describe("feedback page with a very long thread", () => {
  /** The host's HTTP answering the conversation with this thread, and a device token. */
  function threadAnswers(thread: unknown) {
    const urls = new Map<number, string>();
    let next = 1;
    return {
      "host.http.origins": { service: "https://service.example", attribution: "https://service.example" },
      "host.http.fetch": (args: { url: string }) => {
        urls.set(next, args.url);
        return next++;
      },
      "host.http.fetch_send": () => ({ status: 200, headers: [["Content-Type", "application/json"]] }),
      "host.http.fetch_read_body": ({ rid }: { rid: number }) =>
        urls.get(rid)!.endsWith("/api/auth/device") ? JSON.stringify({ token: "device" }) : JSON.stringify({ thread }),
    };
  }

  it("shows the newest messages first, older ones on scrolling up, never more than a window, and cuts a huge one", async () => {
    const count = 100_000;
    const messages = Array.from({ length: count }, (_, n) => ({
      id: `m${n}`,
      author: n % 2 === 0 ? "user" : "admin",
      body: `message ${n}`,
      created_at: "2024-05-01T12:00:00Z",
    }));
    // A message with no space in it, far longer than anyone reads.
    messages[count - 2] = { ...messages[count - 2]!, body: "x".repeat(15 * 1024 * 1024) };
    await mountMainWindow({ answers: threadAnswers({ status: "replied", messages }) });
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: /^Feedback/ }));
    const log = await screen.findByRole("log", { name: "Conversation" });
    await waitFor(() => expect(log.querySelectorAll(".feedback-bubble")).toHaveLength(THREAD_STEP));
    const bodies = () => Array.from(log.querySelectorAll(".feedback-body"), (body) => body.textContent!);
    expect(bodies().at(-1)).toBe(`message ${count - 1}`);
    expect(bodies()[0]).toBe(`message ${count - THREAD_STEP}`);
    const huge = bodies().at(-2)!;
    expect(huge).toBe("x".repeat(SHOWN_BODY_LIMIT));
    const left = (15 * 1024 * 1024 - SHOWN_BODY_LIMIT).toLocaleString("en-US");
    expect(log.querySelector(".feedback-cut")!.textContent).toBe(
      `This message is too long to show whole: ${left} more characters are left out.`,
    );

    act(() => {
      fireEvent.scroll(log);
    });
    expect(bodies()[0]).toBe(`message ${count - 2 * THREAD_STEP}`);
    for (let step = 0; step < 10; step += 1) {
      act(() => {
        fireEvent.scroll(log);
      });
    }
    expect(log.querySelectorAll(".feedback-bubble")).toHaveLength(THREAD_WINDOW);
    expect(bodies()[0]).toBe(`message ${count - 12 * THREAD_STEP}`);
  }, 120_000);
});
