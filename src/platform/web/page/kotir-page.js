// The page around the program: the start gesture, the canvas's scaling and fullscreen, the
// text panel, the audio output, the end of the program, and the page's settings.
'use strict';

(function () {
  const root = document.documentElement;
  const canvas = document.getElementById('screen');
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

  // What the benchmark and the tests read.
  const stats = { keys: [], paints: [], pollMarks: [], audio: [], ready: 0, started: 0, title: 0 };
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

  // Whole multiples of the picture in device pixels, so that every pixel stays square and sharp.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const other = (panel.hidden ? 0 : panel.offsetHeight) +
        (document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight) + 16;
    const fitScale = Math.min(innerWidth * dpr / 640, (innerHeight - other) * dpr / 480);
    const scale = fitScale >= 1 ? Math.floor(fitScale) : Math.max(fitScale, 0.25);
    canvas.style.width = (640 * scale / dpr) + 'px';
    canvas.style.height = (480 * scale / dpr) + 'px';
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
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
  // ?play=URL: a recording to replay, fetched by the browser under its own rules of origin,
  // always into the one file the program is told of, and checked whole by the program.
  const playUrl = params.get('play');
  const recording = playUrl
    ? fetch(playUrl).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
    : Promise.resolve(null);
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
      ready = ctx.audioWorklet.addModule('speaker-worklet.js').then(() => {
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
    // the program counts what was played, not the time).
    let lastPush = 0;
    ready = ready.then(() => {
      const push = audio.push;
      audio.push = (block) => {
        lastPush = performance.now();
        if (ctx.state === 'suspended') ctx.resume();
        push(block);
      };
      setInterval(() => {
        if (ctx.state === 'running' && audio.reported >= audio.pushed &&
            performance.now() - lastPush > 2000) {
          audio.reportedAt = -1;
          ctx.suspend();
        }
      }, 1000);
    });
    // Sound is allowed only after a gesture: this runs inside one.
    const resumed = ctx.resume();
    const settled = Promise.all([ready, resumed]).then(() => ctx.state === 'running');
    const timeout = new Promise((resolve) => setTimeout(() => resolve(false), 1500));
    return Promise.race([settled, timeout]).then((ok) => (ok ? audio : null), () => null);
  }

  // The title picture, written into the program's current directory before it starts; without
  // it the program reports what the picture kit says, as it always did.
  const picture = fetch('Kotir.PCX').then((r) => (r.ok ? r.arrayBuffer() : null), () => null);
  let runtimeReady;
  const runtime = new Promise((resolve) => { runtimeReady = resolve; });

  const page = {
    context: canvas.getContext('2d', { alpha: false }),
    timeOfDay: timeOfDay,
    // The language of the program's messages: 'ru' or 'en' (?lang=ru; English by default).
    language: params.get('lang') === 'ru' ? 'ru' : 'en',
    get numLock() { return numLock; },
    audio: null,
    writeText: writeText,
    clearText() { panel.textContent = ''; panel.hidden = true; fit(); },
    toggleFullscreen: toggleFullscreen,
    painted(polls, keys, graphics) {
      root.dataset.polls = String(polls);
      root.dataset.keys = String(keys);
      root.dataset.graphics = String(graphics);
      const now = performance.now();
      if (graphics && !stats.title) stats.title = now;
      if (bench) stats.paints.push([now, keys]);
    },
    pollMark(polls) { if (bench) stats.pollMarks.push([polls, performance.now()]); },
    finished(code) {
      root.dataset.exit = String(code);
      setState('ended');
      document.getElementById('exit-code').textContent = '(' + code + ')';
      ended.hidden = false;
    },
  };

  window.Module = {
    kotirPage: page,
    onRuntimeInitialized() { runtimeReady(); },
    print(text) { writeText(text + '\n'); },
    printErr(text) { console.warn(text); },
  };

  Promise.all([runtime, picture]).then(() => {
    stats.ready = performance.now();
    loading.hidden = true;
    setState('ready');
  });

  let started = false;
  function start(e) {
    if (started) return;
    // The start gesture is the page's: it reaches neither the game nor the browser.
    started = true;
    e.preventDefault();
    e.stopImmediatePropagation();
    stats.started = performance.now();
    const audio = openAudio();
    Promise.all([runtime, picture, audio, recording]).then(([, bytes, opened, played]) => {
      page.audio = opened;
      root.dataset.audio = opened ? opened.kind : 'none';
      if (bytes) Module.FS.writeFile('Kotir.PCX', new Uint8Array(bytes));
      prompt.hidden = true;
      setState('running');
      removeEventListener('keydown', start, true);
      removeEventListener('pointerdown', start, true);
      if (playUrl && !played) {
        writeText('play=' + playUrl + ': the recording could not be fetched\n');
        page.finished(2);
      } else if (playUrl) {
        Module.FS.writeFile(playPath, new Uint8Array(played));
        Module.callMain(['--play', playPath]);
      } else {
        for (const button of downloads) button.hidden = false;
        Module.callMain(['--record', recordingPath]);
      }
    });
  }
  addEventListener('keydown', start, true);
  addEventListener('pointerdown', start, true);

  if ('serviceWorker' in navigator && window.isSecureContext) {
    addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    });
  }
})();
