// SPDX-License-Identifier: MIT
// The module's scripting API, which the page itself uses and tests call:
//   tunbox.ready           settles once the module has loaded
//   tunbox.render(bytes)   a song, MIDI or VGM file (Uint8Array) -> a promise
//                          of its samples (Int16Array, mono, at
//                          tunbox.sampleRate), as songtool render makes them
//   tunbox.writes(bytes)   -> a promise of its register writes, each
//                          {time, reg, value}, time in timer input clocks
//   tunbox.wav(samples)    -> a Blob of a WAV file of those samples
"use strict";

var Module = {
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};

window.tunbox = (() => {
  const sampleRate = 49716;
  let loaded;
  const ready = new Promise((resolve) => { loaded = resolve; });
  Module.onRuntimeInitialized = () => loaded();

  // Copies the bytes into the module's memory for the call, then frees them.
  function withBytes(bytes, call) {
    const at = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, at);
    try {
      return call(at, bytes.length);
    } finally {
      Module._free(at);
    }
  }

  function failure() {
    return new Error(Module.UTF8ToString(Module._web_error()));
  }

  function renderNow(bytes) {
    if (!withBytes(bytes, (at, length) => Module._web_render(at, length))) throw failure();
  }

  async function render(bytes) {
    await ready;
    renderNow(bytes);
    const at = Module._web_render_samples() >> 1;
    return Module.HEAP16.slice(at, at + Module._web_render_sample_count());
  }

  async function writes(bytes) {
    await ready;
    renderNow(bytes);
    const at = Module._web_render_writes() >> 3;
    const count = Module._web_render_write_count();
    const list = [];
    for (let i = 0; i < count; ++i) {
      const [time, reg, value] = Module.HEAPF64.subarray(at + 3 * i, at + 3 * i + 3);
      list.push({ time, reg, value });
    }
    return list;
  }

  // A WAV file: one channel of 16-bit samples at the chip's rate.
  function wav(samples) {
    const header = new DataView(new ArrayBuffer(44));
    const text = (at, word) => [...word].forEach((c, i) => header.setUint8(at + i, c.charCodeAt(0)));
    const bytes = samples.length * 2;
    text(0, "RIFF"); header.setUint32(4, 36 + bytes, true); text(8, "WAVE");
    text(12, "fmt "); header.setUint32(16, 16, true); header.setUint16(20, 1, true);
    header.setUint16(22, 1, true); header.setUint32(24, sampleRate, true);
    header.setUint32(28, sampleRate * 2, true); header.setUint16(32, 2, true);
    header.setUint16(34, 16, true); text(36, "data"); header.setUint32(40, bytes, true);
    return new Blob([header.buffer, samples.buffer], { type: "audio/wav" });
  }

  return { ready, render, writes, wav, sampleRate };
})();
