import { describe, expect, it } from "vitest";
import { feedbackMessages } from "../../services";
import {
  composeMessage,
  informationLine,
  messageTime,
  NOT_SENT_TEXT,
  sendErrorText,
  SENT_LIMIT,
  statusChip,
  type SystemFacts,
} from "./feedbackText";

const FACTS: SystemFacts = {
  version: "1.4.2",
  userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36",
  platform: "windows",
  screenWidth: 2048,
  screenHeight: 1152,
  pixelRatio: 1.25,
  settings: { overlayEnabled: true, monitor: -1, filterMode: "blacklist" },
  status: { visible: true, elevated: false },
};

describe("information line", () => {
  it.each([
    ["everything known", FACTS, "Tarvex 1.4.2 · Windows NT 10.0 · 2560×1440 @ 125% · overlay on, showing · screen auto · blocked list"],
    [
      "no overlay status",
      { ...FACTS, status: null, settings: { ...FACTS.settings, overlayEnabled: false } },
      "Tarvex 1.4.2 · Windows NT 10.0 · 2560×1440 @ 125% · overlay off · screen auto · blocked list",
    ],
    [
      "first monitor, allowed list, elevated, hidden, no Windows in the agent",
      {
        ...FACTS,
        userAgent: "Mozilla/5.0 (X11; Linux x86_64)",
        settings: { overlayEnabled: true, monitor: 0, filterMode: "whitelist" as const },
        status: { visible: false, elevated: true },
      },
      "Tarvex 1.4.2 · Windows · 2560×1440 @ 125% · overlay on, hidden · screen 1 · allowed list · as admin",
    ],
    ["no version", { ...FACTS, version: "" }, "Windows NT 10.0 · 2560×1440 @ 125% · overlay on, showing · screen auto · blocked list"],
    [
      "another system, named as the native side names it",
      { ...FACTS, platform: "linux", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" },
      "Tarvex 1.4.2 · Linux · 2560×1440 @ 125% · overlay on, showing · screen auto · blocked list",
    ],
    ["a system not yet known counts as Windows", { ...FACTS, platform: null }, "Tarvex 1.4.2 · Windows NT 10.0 · 2560×1440 @ 125% · overlay on, showing · screen auto · blocked list"],
  ])("%s", (_name, facts, line) => {
    expect(informationLine(facts)).toBe(line);
  });
});

describe("composed message", () => {
  it.each([
    ["Idea", "  more colours  ", null, "[Idea] more colours"],
    ["Bug", "crash", "info", "[Bug] crash\n\n— info"],
    ["Question", " \n\t ", "info", null],
  ] as const)("%s %j", (kind, typed, info, message) => {
    expect(composeMessage(kind, typed, info)).toBe(message);
  });

  it("cuts the end of the information line past the limit", () => {
    const typed = "x".repeat(1800);
    const info = informationLine({ ...FACTS, version: "9".repeat(300) });
    const message = composeMessage("Bug", typed, info)!;
    expect(message).toHaveLength(SENT_LIMIT);
    expect(message).toBe(`[Bug] ${typed}\n\n— ${info}`.slice(0, SENT_LIMIT));
    expect(message.endsWith("blocked list")).toBe(false);
  });
});

it.each([
  [new Error(feedbackMessages.tooFast), feedbackMessages.tooFast],
  [new Error(feedbackMessages.desktopOnly), feedbackMessages.desktopOnly],
  [new Error(feedbackMessages.notSent), feedbackMessages.notSent],
  [new TypeError("the request failed: Couldn't connect to server"), NOT_SENT_TEXT],
  [new Error(feedbackMessages.loadFailed(500)), NOT_SENT_TEXT],
  ["a string", NOT_SENT_TEXT],
])("a send failing with %s shows %j", (error, text) => {
  expect(sendErrorText(error)).toBe(text);
});

it.each([
  ["replied", "Replied"],
  ["closed", "Resolved"],
  ["open", "Waiting for a reply"],
  ["", "Waiting for a reply"],
])("status %j shows %j", (status, text) => {
  expect(statusChip(status).text).toBe(text);
});

it("formats message times and leaves unparsable ones empty", () => {
  expect(messageTime("2026-03-05T14:07:00Z", "en-GB")).toMatch(/5 Mar 2026, \d\d:07/);
  expect(messageTime("not a time")).toBe("");
});
