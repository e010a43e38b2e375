// SPDX-License-Identifier: MIT
// Plays the chip's samples as the page hands them over, at the context's
// rate (the chip's own; the browser resamples to the device), and tells the
// page how many it has played: the page's render follows that clock.
"use strict";

const report_every = 1024; // frames, about 20 ms at the chip's rate
// The time spent in process, where this scope has a clock (for the
// benchmark's share of the audio thread); else nothing is counted.
const clock = globalThis.performance ? () => globalThis.performance.now() : null;

class ChipPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // into the first block
    this.played = 0;
    this.unreported = 0;
    this.busy = 0;
    this.port.onmessage = (event) => {
      if (event.data === "stop") {
        this.blocks = [];
        this.offset = 0;
        this.played = 0;
      } else {
        this.blocks.push(event.data);
      }
    };
  }

  process(inputs, outputs) {
    const began = clock ? clock() : 0;
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) {
      const block = this.blocks[0];
      if (!block) {
        out[i] = 0;
        continue;
      }
      out[i] = block[this.offset++] / 32768;
      ++this.played;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.unreported += out.length;
    if (clock) this.busy += clock() - began;
    if (this.unreported >= report_every) {
      this.unreported = 0;
      this.port.postMessage({ played: this.played, busy: clock ? this.busy : null });
    }
    return true;
  }
}

registerProcessor("chip-player", ChipPlayer);
