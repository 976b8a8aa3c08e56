// The page around the program: the start gesture, fullscreen, the text panel, the audio
// output, the end of the program, and the page's settings. The layout, the on-screen keys,
// the help and the page's words have files of their own.
'use strict';

(function () {
  const root = document.documentElement;
  const prompt = document.getElementById('prompt');
  const loading = document.getElementById('loading');
  const ended = document.getElementById('ended');
  const panel = document.getElementById('console');
  const params = new URLSearchParams(location.search);

  // ?time=HH:MM:SS.CC: the time of day the game's market is drawn from.
  function parseTime(text) {
    const m = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text || '');
    if (!m) return null;
    const t = m.slice(1).map(Number);
    return t[0] < 24 && t[1] < 60 && t[2] < 60 ? t : null;
  }
  const timeOfDay = parseTime(params.get('time'));
  const muted = params.get('mute') === '1';
  const bench = params.get('bench') === '1';
  // ?audio=script-processor: the fallback for browsers without AudioWorklet, on any browser.
  const worklets = params.get('audio') !== 'script-processor';

  // What the benchmark and the tests read; polls: the key polls before the picture on the canvas.
  const stats = {
    keys: [], paints: [], pollMarks: [], audio: [], ready: 0, started: 0, title: 0, polls: 0,
  };
  window.kotirStats = stats;
  function setState(state) { root.dataset.state = state; }
  setState('loading');

  function writeText(text) {
    panel.hidden = false;
    panel.textContent += text;
    panel.scrollTop = panel.scrollHeight;
    fit();
  }
  if (params.has('time') && !timeOfDay) {
    writeText('time=' + params.get('time') + ': not HH:MM:SS.CC; the clock of the day is used\n');
  }
  const language = window.kotirLanguage;
  if (language.badAddress !== null) {
    writeText('lang=' + language.badAddress + ': not ru or en; ' + language.current + ' is used\n');
  }
  // The start overlay's buttons show the language a key would start the game in.
  const languageButtons = Array.from(document.querySelectorAll('#languages [data-lang]'));
  function showLanguage() {
    for (const button of languageButtons) {
      button.setAttribute('aria-pressed', String(button.dataset.lang === language.current));
    }
  }
  showLanguage();
  language.onChange(showLanguage);
  function pageLanguage() {
    const one = language.remembered ? language.current : null;
    kotirTexts.apply(one ? [one] : ['ru', 'en']);
    KotirRecordings.language = one;
  }
  pageLanguage();
  language.onChange(pageLanguage);

  function fit() { kotirLayout.fit(); }
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.stopPropagation();
    toggleFullscreen();
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  // The recording of the game being played, as kotir --record writes it: the download is the
  // file in the program's memory as it stands, so a game cut short still gives its keys.
  const recordingPath = '/kotir.rec';
  const playPath = '/play.rec';
  // A recording to replay (recordings.js: ?play=, a Share link, a file opened here), always
  // written into the one file the program is told of, and checked whole by the program.
  const recording = KotirRecordings.source();
  let replaying = false;
  const downloads = Array.from(document.querySelectorAll('.download'));
  function recordingName() {
    const t = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return 'kotir-' + t.getFullYear() + two(t.getMonth() + 1) + two(t.getDate()) + '-' +
        two(t.getHours()) + two(t.getMinutes()) + '.rec';
  }
  function download(e) {
    e.stopPropagation();
    let bytes;
    try {
      bytes = Module.FS.readFile(recordingPath);
    } catch (err) {
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = recordingName();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  for (const button of downloads) {
    button.addEventListener('click', download);
    // The game's keys never press the button.
    button.addEventListener('keydown', (e) => e.preventDefault());
  }
  KotirRecordings.recording = () => {
    try {
      return Module.FS.readFile(recordingPath);
    } catch (err) {
      return null;
    }
  };
  window.kotirRecording = () => {
    try {
      return new TextDecoder().decode(Module.FS.readFile(recordingPath));
    } catch (err) {
      return null;
    }
  };

  let numLock = false;
  addEventListener('keydown', (e) => {
    if (e.getModifierState) numLock = e.getModifierState('NumLock');
    if (bench) stats.keys.push(performance.now());
  }, true);

  // The speaker's output: 16-bit samples from the program, played in order. Where there is
  // no AudioWorklet (an insecure origin, an old browser) a ScriptProcessorNode plays them.
  function openAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (muted || !Context) return null;
    let ctx;
    try {
      ctx = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
    } catch (e) {
      return null;
    }
    const audio = { rate: ctx.sampleRate, ctx: ctx, pushed: 0, reported: 0, reportedAt: -1 };
    audio.played = function () {
      if (audio.reportedAt < 0) return audio.reported;
      // Between the worklet's reports, on by the clock, but only by what one report spans.
      const since = Math.max(0, ctx.currentTime - audio.reportedAt) * audio.rate;
      return Math.min(audio.reported + Math.min(since, 1024), audio.pushed);
    };
    let ready;
    if (worklets && ctx.audioWorklet && window.AudioWorkletNode) {
      ready = ctx.audioWorklet.addModule(KotirSite.url('speaker-worklet.js')).then(() => {
        const node = new AudioWorkletNode(ctx, 'kotir-speaker',
            { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
        node.port.onmessage = (e) => {
          audio.reported = e.data.played;
          audio.reportedAt = e.data.time;
        };
        audio.push = (block) => {
          audio.pushed += block.length;
          node.port.postMessage(block, [block.buffer]);
        };
        node.connect(ctx.destination);
        audio.kind = 'worklet';
      });
    } else {
      ready = Promise.resolve().then(() => {
        const queue = [];
        let offset = 0;
        const node = ctx.createScriptProcessor(1024, 0, 1);
        node.onaudioprocess = (e) => {
          const out = e.outputBuffer.getChannelData(0);
          let i = 0;
          while (i < out.length && queue.length) {
            const block = queue[0];
            const n = Math.min(out.length - i, block.length - offset);
            out.set(block.subarray(offset, offset + n), i);
            i += n;
            offset += n;
            audio.reported += n;
            if (offset === block.length) { queue.shift(); offset = 0; }
          }
          out.fill(0, i);
        };
        audio.push = (block) => { audio.pushed += block.length; queue.push(block); };
        node.connect(ctx.destination);
        audio.kind = 'script-processor';
      });
    }
    if (bench) {
      // A copy of what is played, for the benchmark's measure of the tones.
      ready = ready.then(() => {
        const push = audio.push;
        audio.push = (block) => {
          stats.audio.push(Array.from(block));
          push(block);
        };
      });
    }
    // A running audio graph costs CPU even when silent: it is suspended after a quiet spell
    // and resumed by the next samples, which play once it runs (their lengths are kept, since
    // the program counts what was played, not the time). Only samples set the look for the
    // spell's end, so that a page in silence runs no timer for it.
    let lastPush = 0;
    let quietTimer = 0;
    function quiet() {
      const left = lastPush + 2000 - performance.now();
      quietTimer = 0;
      if (ctx.state !== 'running') return;
      if (left > 0 || audio.reported < audio.pushed) {
        quietTimer = setTimeout(quiet, Math.max(left, 100));
        return;
      }
      audio.reportedAt = -1;
      ctx.suspend();
    }
    ready = ready.then(() => {
      const push = audio.push;
      audio.push = (block) => {
        lastPush = performance.now();
        if (ctx.state === 'suspended') ctx.resume();
        push(block);
        if (!quietTimer) quiet();
      };
      lastPush = performance.now();
      quiet();
    });
    // Sound is allowed only after a gesture: this runs inside one.
    const resumed = ctx.resume();
    const settled = Promise.all([ready, resumed]).then(() => ctx.state === 'running');
    const timeout = new Promise((resolve) => setTimeout(() => resolve(false), 1500));
    return Promise.race([settled, timeout]).then((ok) => (ok ? audio : null), () => null);
  }

  // The title picture of each language, fetched when first needed and written into the
  // program's current directory before it starts; without it the program reports what the
  // picture kit says, as it always did.
  const pictureFiles = { ru: 'Kotir.PCX', en: 'Kotir-en.PCX' };
  const pictures = {};
  function picture(code) {
    if (!pictures[code]) {
      pictures[code] = fetch(KotirSite.url(pictureFiles[code])).then(
          (r) => (r.ok ? r.arrayBuffer() : null), () => null);
    }
    return pictures[code];
  }
  let runtimeReady;
  const runtime = new Promise((resolve) => { runtimeReady = resolve; });

  let shownKeys = null, shownGraphics = null;
  const page = {
    timeOfDay: timeOfDay,
    // The program's messages are in the page's language.
    get language() { return language.current; },
    get numLock() { return numLock; },
    audio: null,
    writeText: writeText,
    clearText() { panel.textContent = ''; panel.hidden = true; fit(); },
    toggleFullscreen: toggleFullscreen,
    presented: kotirLayout.presented,
    painted(polls, keys, graphics) {
      // The count of polls changes at every paint, so it stays out of the root's attributes:
      // each write of one costs a look at the page's style.
      stats.polls = polls;
      if (keys !== shownKeys) root.dataset.keys = String(shownKeys = keys);
      if (graphics !== shownGraphics) root.dataset.graphics = String(shownGraphics = graphics);
      const now = performance.now();
      if (graphics && !stats.title) stats.title = now;
      if (bench) stats.paints.push([now, keys]);
    },
    pollMark(polls) { if (bench) stats.pollMarks.push([polls, performance.now()]); },
    gameResult(result) { KotirRecordings.keepResult(result); },
    finished(code) {
      root.dataset.exit = String(code);
      if (KotirRecordings.finished(code, replaying)) return;
      setState('ended');
      document.getElementById('ended-how').textContent = kotirTexts.ended(code);
      ended.hidden = false;
    },
  };

  // A program that dies (out of memory, a fault) ends the page with its message: nothing may
  // stay "running" over a dead canvas, nor a tone go on sounding.
  KotirRecordings.onFault = () => {
    if (page.audio) page.audio.ctx.close().catch(() => {});
  };
  addEventListener('error', (e) => {
    if (e.target && e.target.tagName === 'SCRIPT') {
      KotirRecordings.fault('notLoaded', e.target.src);
    } else if (e.error instanceof WebAssembly.RuntimeError) {
      KotirRecordings.fault('stopped', e.error.message);
    }
  }, true);
  addEventListener('unhandledrejection', (e) => {
    if (e.reason instanceof WebAssembly.RuntimeError) {
      KotirRecordings.fault('stopped', e.reason.message);
    }
  });

  window.Module = {
    kotirPage: page,
    locateFile: (file, prefix) => prefix + KotirSite.url(file),
    onAbort(what) { KotirRecordings.fault('stopped', 'Aborted(' + what + ')'); },
    onRuntimeInitialized() { runtimeReady(); },
    print(text) { writeText(text + '\n'); },
    printErr(text) { console.warn(text); },
  };

  Promise.all([runtime, picture(language.current), recording]).then(() => {
    if (root.dataset.state !== 'loading') return;
    stats.ready = performance.now();
    loading.hidden = true;
    setState('ready');
  });

  let started = false;
  // The page's own controls (the bar, the help, recordings.js's panels) are no start gesture.
  function ownControl(e) {
    return e.target instanceof Element && e.target.closest('#bar, #help, .page-control') !== null;
  }
  // Sound may start only in a gesture the browser counts as one: a key, a mouse press, or the
  // end of a touch (not its start). The touch's start is held back from the keys meanwhile.
  function gesture(e) {
    if (started || ownControl(e)) return;
    const mouse = e.type === 'keydown' || (e.type === 'pointerdown' && e.pointerType === 'mouse');
    const ending = e.type === 'touchend' || (e.type === 'pointerup' && e.pointerType === 'pen');
    e.preventDefault();
    e.stopImmediatePropagation();
    if (mouse || ending) start(e);
  }
  const gestures = ['keydown', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  function start(e) {
    // The start gesture is the page's: it reaches neither the game nor the browser.
    started = true;
    stats.started = performance.now();
    // A language button starts the game in its language; any other key or click in the one
    // shown.
    const button = e.target && e.target.closest ? e.target.closest('#languages [data-lang]') : null;
    if (button) language.choose(button.dataset.lang);
    const code = language.current;
    // A recording replays in its own language unless the player chose: then both pictures.
    const replays = root.dataset.source !== undefined;
    const codes = replays && !language.chosen ? Object.keys(pictureFiles) : [code];
    const languageArgs = replays && !language.chosen ? [] : ['--lang', code];
    const audio = openAudio();
    const titles = Promise.all(codes.map(picture));
    Promise.all([runtime, titles, audio, recording]).then(([, bytes, opened, played]) => {
      page.audio = opened;
      root.dataset.audio = opened ? opened.kind : 'none';
      if (root.dataset.state === 'ended') {
        if (opened) opened.ctx.close().catch(() => {});
        return;
      }
      codes.forEach((c, i) => {
        if (bytes[i]) Module.FS.writeFile(pictureFiles[c], new Uint8Array(bytes[i]));
      });
      prompt.hidden = true;
      setState('running');
      for (const type of gestures) removeEventListener(type, gesture, { capture: true });
      if (played) {
        replaying = true;
        Module.FS.writeFile(playPath, played.bytes);
        Module.callMain(['--play', playPath].concat(languageArgs));
      } else {
        for (const button of downloads) button.hidden = false;
        Module.callMain(['--record', recordingPath].concat(languageArgs));
      }
    });
  }
  for (const type of gestures) addEventListener(type, gesture, { capture: true, passive: false });

  KotirSite.checkBuild();
  if ('serviceWorker' in navigator && window.isSecureContext) {
    addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js', { updateViaCache: 'none' })
        .catch(() => {});
    });
  }
})();
