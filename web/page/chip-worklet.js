// SPDX-License-Identifier: MIT
// Plays the chip's samples as the page hands them over, at the context's
// rate (the chip's own; the browser resamples to the device), and tells the
// page how many it has played: the page's render follows that clock.
"use strict";

const report_every = 1024; // frames, about 20 ms at the chip's rate

class ChipPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // into the first block
    this.played = 0;
    this.unreported = 0;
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
    if (this.unreported >= report_every) {
      this.unreported = 0;
      this.port.postMessage(this.played);
    }
    return true;
  }
}

registerProcessor("chip-player", ChipPlayer);
