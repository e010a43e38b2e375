// SPDX-License-Identifier: MIT
// The web edition in headless Chromium, held to the terminal programs: the
// menu's screen cell for cell, a tune started by its letter and stopped by
// Escape, a row clicked, every song's render, a MIDI file's and a VGM
// file's bit for bit against songtool render's samples.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { after, before, test } from "node:test";

import { openBrowser, serveFolder } from "./browser.mjs";

const env = (name) => {
  assert.ok(process.env[name], `${name} is not set`);
  return process.env[name];
};
const songs = env("SONGS");
const scratch = mkdtempSync(join(tmpdir(), "tunbox-web-test-"));
let server;
let page;

before(async () => {
  server = await serveFolder(env("SITE"));
  page = await openBrowser();
  await page.goto(server.url);
});
after(async () => {
  await page?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The page's screen: each row's attributes (two hex digits a cell) and text.
const pageScreen = () => page.evaluate(`[...document.querySelectorAll("#screen .row")].map(
  (row) => [[...row.children].map((run) => [...run.textContent].map(
    () => Number(run.dataset.attribute).toString(16).padStart(2, "0")).join("")).join(""),
    row.textContent])`);
const row = (number) => page.evaluate(
  `document.querySelectorAll("#screen .row")[${number - 1}].textContent`);
const playing = () => page.evaluate("document.body.dataset.playing");

// The samples of a WAV file that songtool render wrote, as bytes.
function songtoolRender(song) {
  const out = join(scratch, basename(song) + ".wav");
  execFileSync(env("SONGTOOL"), ["render", song, out], { stdio: ["ignore", "ignore", "pipe"] });
  const wav = readFileSync(out);
  let at = 12;
  while (wav.toString("latin1", at, at + 4) !== "data") at += 8 + wav.readUInt32LE(at + 4);
  return wav.subarray(at + 8, at + 8 + wav.readUInt32LE(at + 4));
}

const digest = (bytes) => createHash("sha256").update(bytes).digest("hex");
// The page's render of the bytes it gets from `source`, as a count and a digest.
const pageRender = (source) => page.evaluate(`(async () => {
  const samples = await tunbox.render(${source});
  const hash = await crypto.subtle.digest("SHA-256", samples.buffer);
  return { bytes: samples.length * 2,
           digest: [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, "0")).join("") };
})()`);
const bytesOf = (file) => `Uint8Array.from(atob("${readFileSync(file).toString("base64")}"),
  (c) => c.charCodeAt(0))`;

test("the menu's first screen is the terminal program's, cell for cell", async () => {
  const expected = execFileSync(env("MENU_SCREEN_DUMP")).toString().split("\n")
    .slice(0, 25).map((line) => line.split("\t"));
  assert.deepEqual(await pageScreen(), expected);
});

test("C plays form-01 and Escape stops it; the menu then waits again", async () => {
  await page.press("c");
  await page.waitFor("document.body.dataset.playing !== ''");
  assert.match(await playing(), /^The Entertainer/);
  assert.equal(await page.evaluate("document.body.dataset.clock"), "audio");
  assert.equal((await row(22)).trim(), "Druk op Escape");
  await page.waitFor("document.getElementById('progress').value > 0", 5000);
  await page.press("Escape");
  await page.waitFor("document.body.dataset.playing === ''");
  await page.waitFor(`document.querySelectorAll("#screen .row")[21].textContent.trim()
    === "Kies een letter"`);
});

// The middle of a cell of the screen, in the page's coordinates.
const cellCentre = (row, column) => page.evaluate(`(() => {
  const box = document.getElementById("screen").getBoundingClientRect();
  return { x: box.left + box.width * (${column} - 0.5) / 80,
           y: box.top + box.height * (${row} - 0.5) / 25 };
})()`);

test("a click on a tune's row plays that tune", async () => {
  const { x, y } = await cellCentre(10, 30); // D - Ghost Busters
  await page.click(x, y);
  await page.waitFor("document.body.dataset.playing !== ''");
  assert.match(await playing(), /^In the Hall of the Mountain King/); // form-05
  await page.press("Escape");
  await page.waitFor("document.body.dataset.playing === ''");
});

test("the API's render of every shipped song is songtool render's, bit for bit", async () => {
  for (let number = 1; number <= 13; ++number) {
    const name = `form-${String(number).padStart(2, "0")}.dat`;
    const expected = songtoolRender(join(songs, name));
    const got = await pageRender(
      `new Uint8Array(await (await fetch("songs/${name}")).arrayBuffer())`);
    assert.deepEqual(got, { bytes: expected.length, digest: digest(expected) }, name);
  }
});

test("a dropped MIDI file plays, and its render is songtool render's", async () => {
  const midi = join(env("FIXTURES"), "chords.mid");
  const expected = songtoolRender(midi);
  assert.deepEqual(await pageRender(bytesOf(midi)),
                   { bytes: expected.length, digest: digest(expected) });
  await page.evaluate(`(() => {
    const files = new DataTransfer();
    files.items.add(new File([${bytesOf(midi)}], "chords.mid"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: files, bubbles: true,
                                                   cancelable: true }));
  })()`);
  await page.waitFor("document.body.dataset.playing !== ''");
  await page.evaluate("document.getElementById('download').click()");
  await page.waitFor("document.getElementById('download').dataset.saved === 'chords.wav'");
  await page.press("Escape");
  await page.waitFor("document.body.dataset.playing === ''");
});

test("a VGM file renders as songtool renders it", async () => {
  const vgm = join(scratch, "form-04.vgm");
  execFileSync(env("SONGTOOL"), ["vgm", join(songs, "form-04.dat"), vgm],
               { stdio: ["ignore", "ignore", "pipe"] });
  const expected = songtoolRender(vgm);
  assert.deepEqual(await pageRender(bytesOf(vgm)),
                   { bytes: expected.length, digest: digest(expected) });
});

test("a file that is neither song nor MIDI is refused with a reason", async () => {
  await assert.rejects(page.evaluate(`tunbox.render(new Uint8Array([1, 2, 3]))`),
                       /player does not take it/);
});

test("a click on S - STOP shows the credits", async () => {
  const { x, y } = await cellCentre(19, 58);
  await page.click(x, y);
  await page.waitFor(`document.querySelectorAll("#screen .row")[0].textContent
    .startsWith("Dit programma is gemaakt door ")`);
  assert.deepEqual(page.errors, []);
});
