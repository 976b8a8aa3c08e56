// The speaker's output: the audio graph that plays the program's samples, with the worklet
// beside it (speaker-worklet.js), and what it tells the program of what has been played.
import { hooks } from './hooks.js';
import { url } from './site.js';

// The switch of the sound (mute.js): a gain of 0 before the output, so that the samples are
// played, and counted, as ever.
let silent = false;
const gains = [];
// For the tests: the gain of the output last opened, null before one.
hooks.gain = () => (gains.length ? gains[gains.length - 1].gain.value : null);
export function setMuted(on) {
  silent = on;
  for (const gain of gains) gain.gain.value = on ? 0 : 1;
}

// 16-bit samples from the program, played in order. Where there is no AudioWorklet (an
// insecure origin, an old browser) a ScriptProcessorNode plays them. Settles to the output, or
// to null where there is none: muted, refused, or not running within 1.5 s. `stats.audio` gets
// a copy of what is played for the benchmark.
export function openAudio({ muted, worklets, bench, stats }) {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (muted || !Context) return null;
  let ctx;
  try {
    ctx = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
  } catch (e) {
    return null;
  }
  const audio = { rate: ctx.sampleRate, ctx: ctx, pushed: 0, reported: 0, reportedAt: -1 };
  const output = ctx.createGain();
  output.gain.value = silent ? 0 : 1;
  output.connect(ctx.destination);
  gains.push(output);
  audio.played = function () {
    if (audio.reportedAt < 0) return audio.reported;
    // Between the worklet's reports, on by the clock, but only by what one report spans.
    const since = Math.max(0, ctx.currentTime - audio.reportedAt) * audio.rate;
    return Math.min(audio.reported + Math.min(since, 1024), audio.pushed);
  };
  let ready;
  if (worklets && ctx.audioWorklet && window.AudioWorkletNode) {
    ready = ctx.audioWorklet.addModule(url('speaker-worklet.js')).then(() => {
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
      node.connect(output);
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
      node.connect(output);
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
