// SPDX-License-Identifier: MIT
// The page: the menu's 80x25 screen as the module draws it, its keys from
// the keyboard and from clicks on its rows, the tune or dropped file that
// plays (sound through an AudioWorklet whose clock paces the render), the
// status line with the title, the time and a progress bar, a download of
// the render and a row of meters for the voices.
"use strict";

(() => {
  const rate = tunbox.sampleRate;
  const lead = Math.round(rate * 0.25); // samples rendered ahead of the sound
  const palette = ["#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
                   "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff"];
  const $ = (id) => document.getElementById(id);
  const songs = new Map(); // the thirteen song files, by name

  // ---- The screen ----
  const screen = $("screen");
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    const line = document.createElement("div");
    line.className = "row";
    screen.appendChild(line);
    rows.push(line);
  }

  function drawRow(row) {
    const text = Array.from(Module.UTF8ToString(Module._web_screen_row_text(row + 1)));
    const line = rows[row];
    line.textContent = "";
    let start = 0;
    const attributeAt = (column) => Module._web_screen_cell(row + 1, column + 1) >> 8;
    while (start < 80) {
      const attribute = attributeAt(start);
      let end = start + 1;
      while (end < 80 && attributeAt(end) === attribute) ++end;
      const run = document.createElement("span");
      run.dataset.attribute = attribute;
      run.style.color = palette[attribute & 15];
      run.style.background = palette[(attribute >> 4) & 7];
      run.textContent = text.slice(start, end).join("");
      line.appendChild(run);
      start = end;
    }
  }

  let screenDirty = false;
  Module.screenChanged = () => {
    if (screenDirty) return;
    screenDirty = true;
    queueMicrotask(() => {
      screenDirty = false;
      for (let row = 0; row < 25; ++row) drawRow(row);
    });
  };

  // ---- The sound and its clock ----
  // The worklet's count of samples played is the clock; where no audio
  // runs (no device, or a browser that holds it back), the wall clock
  // stands in at the same rate.
  const clock = {
    context: null, node: null, timer: 0, heard: false, onPlayed: null, unlocked: null,
    // Browsers start audio only after a key or a click: the first one opens it.
    unlock() {
      if (!this.unlocked) this.unlocked = this.open();
      return this.unlocked;
    },
    async open() {
      try {
        this.context = new AudioContext({ sampleRate: rate });
        await this.context.audioWorklet.addModule("chip-worklet.js");
        this.node = new AudioWorkletNode(this.context, "chip-player");
        this.node.connect(this.context.destination);
        this.node.port.onmessage = (event) => {
          const { played, busy } = event.data;
          tunbox.costs.workletMs = busy;
          if (played > 0) this.heard = true;
          if (!this.timer && this.onPlayed) this.onPlayed(played);
        };
        // A browser that holds the sound back may never resume: the wall
        // clock then plays the song silently.
        await Promise.race([this.context.resume(), new Promise((r) => setTimeout(r, 300))]);
      } catch (error) {
        console.warn("no audio: " + error);
        this.node = null;
      }
    },
    // Chooses the clock for one song: the worklet when its context runs,
    // else the wall clock; a worklet silent for a while hands over too.
    start(onPlayed) {
      this.onPlayed = onPlayed;
      this.stopTimer();
      this.heard = false;
      const worklet = this.node && this.context.state === "running";
      document.body.dataset.clock = worklet ? "audio" : "wall";
      if (!worklet) {
        this.startTimer();
        return;
      }
      this.node.port.postMessage("stop");
      setTimeout(() => {
        if (this.onPlayed !== onPlayed || this.heard) return;
        document.body.dataset.clock = "wall";
        this.startTimer();
      }, 500);
    },
    startTimer() {
      const began = performance.now();
      this.timer = setInterval(() => {
        if (this.onPlayed) this.onPlayed(Math.floor((performance.now() - began) * rate / 1000));
      }, 40);
    },
    stopTimer() {
      clearInterval(this.timer);
      this.timer = 0;
    },
    post(samples) {
      if (this.node && !this.timer) this.node.port.postMessage(samples, [samples.buffer]);
    },
    stop() {
      this.onPlayed = null;
      this.stopTimer();
      if (this.node) this.node.port.postMessage("stop");
    },
  };

  // ---- What plays ----
  let tune = null; // {title, fromMenu, posted, played, writes}

  function minutes(samples) {
    const seconds = Math.floor(samples / rate);
    return Math.floor(seconds / 60) + ":" + String(seconds % 60).padStart(2, "0");
  }

  function showStatus() {
    $("status-line").style.visibility = tune ? "visible" : "hidden";
    const length = tune ? Module._web_play_length() : 0;
    $("title").textContent = tune ? tune.title : "";
    $("progress").value = tune && length ? Math.min(tune.played / length, 1) : 0;
    $("time").textContent = tune ? minutes(tune.played) + " / " + minutes(length) : "";
    document.body.dataset.playing = tune ? tune.title : "";
  }

  function fetchWrites() {
    const at = Module._web_play_writes() >> 3;
    return Module.HEAPF64.slice(at, at + 3 * Module._web_play_write_count());
  }

  // What the sound costs the page's threads, for the benchmark: the time
  // spent feeding the worklet on the main thread, and in the worklet.
  tunbox.costs = { pumpMs: 0, workletMs: null };

  function pump(played) {
    if (!tune) return;
    const began = performance.now();
    tune.played = Math.min(played, tune.posted);
    const count = Module._web_play_render_to(tune.played + lead);
    if (count > 0) {
      const at = Module._web_play_samples() >> 1;
      const made = Module.HEAP16.slice(at, at + count);
      tune.posted += made.length;
      clock.post(made);
    }
    if (Module._web_play_ended() && played >= tune.posted) finish();
    showStatus();
    tunbox.costs.pumpMs += performance.now() - began;
  }

  async function play(bytes, title, fromMenu) {
    await clock.unlock();
    if (tune) finish();
    const loaded = (() => {
      const at = Module._malloc(Math.max(bytes.length, 1));
      Module.HEAPU8.set(bytes, at);
      const ok = Module._web_play_load(at, bytes.length);
      Module._free(at);
      return ok;
    })();
    if (!loaded) {
      $("message").textContent = title + ": " + Module.UTF8ToString(Module._web_error());
      if (fromMenu) Module._web_tune_ended();
      return;
    }
    $("message").textContent = "";
    const songTitle = Module.UTF8ToString(Module._web_play_title()) || title;
    tune = { title: songTitle, fromMenu, posted: 0, played: 0, writes: fetchWrites() };
    clock.start(pump);
    pump(0);
  }

  function finish() {
    const ended = tune;
    tune = null;
    clock.stop();
    meters.clear();
    showStatus();
    if (ended && ended.fromMenu) Module._web_tune_ended();
  }

  // The player's keys while a tune plays: Escape and S, as in the terminal.
  function playerKey(character) {
    if (!Module._web_play_key(character)) return;
    tune.writes = fetchWrites();
  }

  // The menu's command: play one of the thirteen song files.
  Module.startTune = (name) => setTimeout(() => {
    const bytes = songs.get(name);
    if (bytes) play(bytes, name, true);
    else {
      $("message").textContent = name + ": not found";
      Module._web_tune_ended();
    }
  }, 0);

  // ---- Keys and clicks ----
  function keyCode(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    const named = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
    if (event.key in named) return named[event.key];
    if (event.key.length === 1 && event.key.charCodeAt(0) < 128) return event.key.charCodeAt(0);
    return null;
  }

  function press(code) {
    clock.unlock();
    if (tune) {
      if (code === 27 || code === 83 || code === 115) playerKey(code);
      return;
    }
    Module._web_key(code);
  }

  document.addEventListener("keydown", (event) => {
    const code = keyCode(event);
    if (code === null || event.target.tagName === "INPUT") return;
    event.preventDefault();
    press(code);
  });

  // A click on a tune's row is its letter; on "S - STOP", S.
  screen.addEventListener("click", (event) => {
    const box = screen.getBoundingClientRect();
    const row = Math.floor((event.clientY - box.top) / (box.height / 25)) + 1;
    const column = Math.floor((event.clientX - box.left) / (box.width / 80)) + 1;
    if (row === 19 && column >= 55) press(83);
    else if (row >= 7 && row <= 19) press(65 + row - 7);
  });

  // ---- Files dropped or opened ----
  // The render for the download is made when it is asked for: made at
  // once, it would hold the main thread while the song starts to play.
  let opened = null; // {bytes, name} of the file last opened
  async function openFile(file) {
    clock.unlock();
    const bytes = new Uint8Array(await file.arrayBuffer());
    opened = { bytes, name: file.name.replace(/\.[^.]*$/, "") + ".wav" };
    $("download").hidden = false;
    play(bytes, file.name, false);
  }

  $("download").addEventListener("click", async () => {
    if (!opened) return;
    try {
      const samples = await tunbox.render(opened.bytes);
      const link = document.createElement("a");
      link.href = URL.createObjectURL(tunbox.wav(samples));
      link.download = opened.name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      $("download").dataset.saved = opened.name;
    } catch (error) {
      $("message").textContent = opened.name + ": " + error.message;
    }
  });

  $("open").addEventListener("change", (event) => {
    if (event.target.files[0]) openFile(event.target.files[0]);
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (event.dataTransfer.files[0]) openFile(event.dataTransfer.files[0]);
  });

  // ---- The meters: each voice's key, from the register writes ----
  // Nine melodic voices, or six and the five drums (bass drum, snare, tom,
  // cymbal, hi-hat) in rhythm mode.
  const meters = (() => {
    const canvas = $("meters");
    const draw = canvas.getContext("2d");
    let level = new Array(11).fill(0);
    let registers = new Uint8Array(256);
    let next = 0;
    let lastWrites = null;
    function frame() {
      requestAnimationFrame(frame);
      if (!tune) return;
      if (tune.writes !== lastWrites) {
        lastWrites = tune.writes;
        registers = new Uint8Array(256);
        next = 0;
      }
      const until = tune.played * 24;
      const writes = tune.writes;
      while (next * 3 < writes.length && writes[next * 3] < until) {
        const reg = writes[next * 3 + 1];
        const value = writes[next * 3 + 2];
        const voice = reg - 0xb0;
        const melodic = voice >= 0 && voice < (registers[0xbd] & 0x20 ? 6 : 9);
        if (melodic && value & 0x20 && !(registers[reg] & 0x20)) level[voice] = 1;
        if (reg === 0xbd) for (let drum = 0; drum < 5; ++drum)
          if (value & 1 << drum && !(registers[reg] & 1 << drum)) level[10 - drum] = 1;
        registers[reg] = value;
        ++next;
      }
      const width = canvas.width / 11;
      draw.clearRect(0, 0, canvas.width, canvas.height);
      const rhythm = registers[0xbd] & 0x20;
      for (let bar = 0; bar < 11; ++bar) {
        const held = bar < (rhythm ? 6 : 9) && registers[0xb0 + bar] & 0x20;
        if (!held) level[bar] *= 0.9;
        draw.fillStyle = rhythm && bar >= 6 ? "#ff5" : !rhythm && bar >= 9 ? "#333" : "#5f5";
        const height = Math.max(level[bar], 0.04) * canvas.height;
        draw.fillRect(bar * width + 2, canvas.height - height, width - 4, height);
      }
    }
    requestAnimationFrame(frame);
    return { clear() { level.fill(0); draw.clearRect(0, 0, canvas.width, canvas.height); } };
  })();

  // ---- Start: the songs fetched, then the menu ----
  tunbox.ready.then(async () => {
    await Promise.all(Array.from({ length: 13 }, async (_, i) => {
      const name = "form-" + String(i + 1).padStart(2, "0") + ".dat";
      try {
        const response = await fetch("songs/" + name);
        if (response.ok) songs.set(name, new Uint8Array(await response.arrayBuffer()));
      } catch (error) {
        console.warn(name + ": " + error);
      }
    }));
    showStatus();
    Module.callMain([]);
    document.body.dataset.ready = "yes";
  });
})();
