// SPDX-License-Identifier: MIT
// Headless Chromium driven through its DevTools protocol over a pipe (no
// port, no package beyond Node), and a plain static file server on
// 127.0.0.1 for the page. Both end with the test.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm" };

// Serves `folder` on a free port of 127.0.0.1; resolves to {url, close}.
export function serveFolder(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = join(folder, path.endsWith("/") ? path + "index.html" : path);
    try {
      if (!statSync(file).isFile()) throw new Error("not a file");
      response.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// Starts Chromium and opens one page; resolves to the page's handle.
export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "tunbox-web-"));
  const chromium = spawn(process.env.CHROMIUM || "chromium", [
    "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
    "--no-first-run", "--no-default-browser-check", "--mute-audio",
    "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${profile}`, "about:blank",
  ], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
  const toBrowser = chromium.stdio[3];
  const fromBrowser = chromium.stdio[4];
  let nextId = 1;
  const waiting = new Map();
  const listeners = [];
  let pending = "";
  fromBrowser.on("data", (chunk) => {
    pending += chunk.toString();
    let end;
    while ((end = pending.indexOf("\0")) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (message.id && waiting.has(message.id)) {
        const { resolve, reject } = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else {
        listeners.forEach((listen) => listen(message));
      }
    }
  });
  // A browser that ends fails whatever still waits for it.
  chromium.once("exit", () => {
    for (const { reject } of waiting.values()) reject(new Error("chromium ended"));
    waiting.clear();
  });
  // A call that gets no answer in a minute fails, so that a browser that
  // hangs cannot hold the test.
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = nextId++;
    const timer = setTimeout(() => {
      waiting.delete(id);
      reject(new Error(`no answer from chromium to ${method}`));
    }, 60000);
    waiting.set(id, {
      resolve: (value) => { clearTimeout(timer); resolve(value); },
      reject: (error) => { clearTimeout(timer); reject(error); },
    });
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  });

  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const call = (method, params) => send(method, params, sessionId);
  const errors = [];
  listeners.push((message) => {
    if (message.sessionId !== sessionId) return;
    if (message.method === "Runtime.exceptionThrown")
      errors.push(message.params.exceptionDetails.exception?.description ?? "exception");
  });
  await call("Runtime.enable");
  await call("Page.enable");

  const page = {
    errors,
    async evaluate(expression) {
      const result = await call("Runtime.evaluate",
        { expression, awaitPromise: true, returnByValue: true });
      if (result.exceptionDetails)
        throw new Error(result.exceptionDetails.exception?.description ?? "evaluation failed");
      return result.result.value;
    },
    async goto(url) {
      await call("Page.navigate", { url });
      await page.waitFor("document.body && document.body.dataset.ready === 'yes'", 30000);
    },
    async waitFor(expression, timeout = 10000) {
      const until = Date.now() + timeout;
      for (;;) {
        if (await page.evaluate(expression)) return;
        if (Date.now() > until) throw new Error("timed out waiting for " + expression);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    // A key as the keyboard types it: key is "c", "Escape"...
    async press(key) {
      const named = { Escape: 27, Enter: 13 };
      const code = named[key] ?? key.toUpperCase().charCodeAt(0);
      const text = key.length === 1 ? key : undefined;
      await call("Input.dispatchKeyEvent",
        { type: "keyDown", key, text, windowsVirtualKeyCode: code });
      await call("Input.dispatchKeyEvent", { type: "keyUp", key, windowsVirtualKeyCode: code });
    },
    async click(x, y) {
      for (const type of ["mousePressed", "mouseReleased"])
        await call("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
    },
    // A PNG of what the page shows, as bytes.
    async screenshot() {
      const { data } = await call("Page.captureScreenshot", { format: "png" });
      return Buffer.from(data, "base64");
    },
    async close() {
      chromium.kill();
      await new Promise((resolve) => chromium.once("exit", resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
  return page;
}
