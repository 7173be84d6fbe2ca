// Starts the service stand-in (server.mjs) for a test and steers it.
//
//   const standIn = await startStandIn();
//   await standIn.fault({ path: "/api/feedback", kind: "status", status: 429 });
//   fetch(`${standIn.origin}/api/feedback`) ...
//   await standIn.stop();

import { spawn } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const serverPath = fileURLToPath(new URL("./server.mjs", import.meta.url));

export async function startStandIn() {
  const child = spawn(process.execPath, [serverPath, "--exit-with-stdin"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout });
  const [first] = await Promise.race([
    once(lines, "line"),
    once(child, "exit").then(([code]) => {
      throw new Error(`the service stand-in exited with ${code} before printing its port`);
    }),
  ]);
  const port = Number(first);
  // Both origins are this one server; "localhost" is the host the program accepts over http.
  const origin = `http://localhost:${port}`;
  const direct = `http://127.0.0.1:${port}`;

  async function call(method, path, body, contentType = "application/json") {
    const init = { method };
    if (body !== undefined) {
      init.body = contentType === "application/json" ? JSON.stringify(body) : body;
      init.headers = { "Content-Type": contentType };
    }
    const response = await fetch(`${direct}/__standin${path}`, init);
    const answer = await response.json();
    if (!response.ok) throw new Error(`stand-in control ${method} ${path}: ${answer.message}`);
    return answer;
  }

  return {
    port,
    origin,
    fault: (fault) => call("POST", "/faults", fault),
    clearFaults: () => call("DELETE", "/faults"),
    heldCount: async () => (await call("GET", "/held")).count,
    releaseHeld: async () => (await call("POST", "/held/release")).released,
    log: async () => (await call("GET", "/log")).requests,
    clearLog: () => call("DELETE", "/log"),
    publishRelease: (manifest) => call("PUT", "/release", manifest),
    withdrawRelease: () => call("DELETE", "/release"),
    putFile: async (name, bytes) =>
      `${origin}${(await call("PUT", `/files/${encodeURIComponent(name)}`, bytes, "application/octet-stream")).url}`,
    settings: (values) => call("PUT", "/settings", values),
    advanceClock: (ms) => call("POST", "/clock", { advance_ms: ms }),
    addHandoff: (token) => call("POST", "/handoffs", { token }),
    reply: (hardwareId, body, status) => call("POST", "/feedback/reply", { hardware_id: hardwareId, body, status }),
    revoke: (what) => call("POST", "/revoke", what),
    state: () => call("GET", "/state"),
    reset: () => call("POST", "/reset"),
    async stop() {
      if (child.exitCode !== null) return;
      child.kill("SIGTERM");
      await once(child, "exit");
    },
  };
}
