// The page around the program: the start gesture, a new game or one played on, fullscreen, the
// text panel, the download, the end of the program, and what the program asks of the page
// (Module.kotirPage, read by web_library.js). The layout, the on-screen keys, the help, the
// sound, the recordings, the games kept and the page's words have modules of their own.
import { openAudio } from './audio.js';
import { choseToContinue, findOffer, showOffer, withdraw } from './continue-offer.js';
import { saveFile } from './elements.js';
import {
  dailyChosen, dailyEnded, dailyResult, playDaily, recordingDaily, replayWaiting, showTitle,
} from './daily.js';
import { fault, onFault } from './faults.js';
import { hooks } from './hooks.js';
// The page's own keys first, then the help, then the on-screen keys: their key listeners run
// in that order.
import { focusGame, isGame } from './page-keys.js';
import './help.js';
import { numLock } from './keypad.js';
import { language } from './language.js';
import {
  continueGame, keysTaken, newGame, pictureShown, programEnded, resultReached, setAside,
} from './kept-game.js';
import { fit, presented } from './layout.js';
import { readOptions, recordingFileName, replayFileName } from './options.js';
import { loadProgram, program, recordingBytes } from './program.js';
import { replaySource } from './replay-source.js';
import './share-panel.js';
// After the help, whose open panel takes every key first.
import { gameMoved } from './speech.js';
import { gameResult } from './results-panel.js';
import { endedInShown, fillLines, showTexts } from './show-texts.js';
import { checkBuild, url } from './site.js';

const root = document.documentElement;
const prompt = document.getElementById('prompt');
const loading = document.getElementById('loading');
const ended = document.getElementById('ended');
const panel = document.getElementById('console');
const options = readOptions(location.search);
const bench = options.bench;

// What the benchmark and the tests read; polls: the key polls before the picture on the canvas.
const stats = {
  keys: [], paints: [], pollMarks: [], audio: [], ready: 0, started: 0, title: 0, polls: 0,
};
hooks.stats = stats;
function setState(state) { root.dataset.state = state; }
setState('loading');

function writeText(text) {
  panel.hidden = false;
  panel.textContent += text;
  panel.scrollTop = panel.scrollHeight;
  fit();
}
if (options.badTime !== null) {
  writeText('time=' + options.badTime + ': not HH:MM:SS.CC; the clock of the day is used\n');
}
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
  showTexts(language.remembered ? [language.current] : ['ru', 'en']);
}
pageLanguage();
language.onChange(pageLanguage);
language.onChange(showOffer);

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

// A recording to replay (replay-source.js: ?play=, a Share link, a file opened here), written
// into a file of the name the player gave it, so that what the program says of it names that,
// and checked whole by the program.
const recording = replaySource();
// Whoever opens a replay is told so before it starts, and what the keys do in it.
const replayOffer = document.getElementById('replay-offer');
recording.then((played) => {
  if (!played || played.failed) return;
  const show = () => fillLines(replayOffer, 'replayOffer');
  show();
  language.onChange(show);
  replayOffer.hidden = false;
});
// What the program says a replay is doing, beside the bar, and in the tab's title as in the
// window's.
const replayNote = document.getElementById('replay-note');
function showReplayNote(note) {
  replayNote.textContent = note;
  replayNote.hidden = !note;
  showTitle(note);
}
let replaying = false, continuing = false;
// Without a recording to replay, the latest game cut off is offered to play on.
const offerFound = recording.then((played) => {
  if (!played) return findOffer();
  replayWaiting();
  return null;
});
const downloads = Array.from(document.querySelectorAll('.download'));
function download(e) {
  e.stopPropagation();
  const bytes = recordingBytes();
  if (bytes) saveFile(bytes, recordingFileName(new Date()));
}
for (const button of downloads) button.addEventListener('click', download);
hooks.recording = () => {
  const bytes = recordingBytes();
  return bytes && new TextDecoder().decode(bytes);
};

if (bench) addEventListener('keydown', () => stats.keys.push(performance.now()), true);

// The title picture of each language, fetched when first needed and written into the
// program's current directory before it starts; without it the program reports what the
// picture kit says, as it always did.
const pictureFiles = { ru: 'Kotir.PCX', en: 'Kotir-en.PCX' };
const pictures = {};
function picture(code) {
  if (!pictures[code]) {
    pictures[code] = fetch(url(pictureFiles[code])).then(
      (r) => (r.ok ? r.arrayBuffer() : null), () => null);
  }
  return pictures[code];
}
let runtimeReady;
const runtime = new Promise((resolve) => { runtimeReady = resolve; });

let shownKeys = null, shownGraphics = null;
const page = {
  timeOfDay: options.timeOfDay,
  // The program's messages are in the page's language.
  get language() { return language.current; },
  get numLock() { return numLock(); },
  audio: null,
  writeText: writeText,
  clearText() { panel.textContent = ''; panel.hidden = true; fit(); },
  replayNote(note) {
    if (!replaying) return;
    root.dataset.replay = note;
    showReplayNote(note);
  },
  toggleFullscreen: toggleFullscreen,
  presented: presented,
  painted(polls, keys, graphics) {
    // The count of polls changes at every paint, so it stays out of the root's attributes:
    // each write of one costs a look at the page's style.
    stats.polls = polls;
    if (keys !== shownKeys) root.dataset.keys = String(shownKeys = keys);
    if (graphics !== shownGraphics) {
      root.dataset.graphics = String(shownGraphics = graphics);
      gameMoved();
    }
    const now = performance.now();
    if (graphics && !stats.title) stats.title = now;
    if (bench) stats.paints.push([now, keys]);
    pictureShown();
  },
  pollMark(polls) { if (bench) stats.pollMarks.push([polls, performance.now()]); },
  keysTaken: keysTaken,
  news: gameMoved,
  gameResult(result) {
    resultReached(result);
    dailyResult(result);
    return gameResult(result);
  },
  finished(code) {
    root.dataset.exit = String(code);
    if (replaying) showReplayNote('');
    programEnded(code);
    // A refused replay is said in words, with the program's own last line; a kept game the
    // program refuses to play on is set aside with it.
    if ((replaying || continuing) && code === 2) {
      const lines = panel.textContent.trim().split('\n');
      const line = lines[lines.length - 1];
      if (continuing) setAside({ kind: 'programRefused', detail: line }).catch(() => {});
      fault(continuing ? 'continueRefused' : 'damaged', line);
      return;
    }
    setState('ended');
    document.getElementById('ended-how').textContent = endedInShown(code);
    ended.hidden = false;
    dailyEnded(code, replaying);
  },
};

// A program that dies (out of memory, a fault) ends the page with its message: nothing may
// stay "running" over a dead canvas, nor a tone go on sounding.
onFault(() => {
  if (page.audio) page.audio.ctx.close().catch(() => {});
});
addEventListener('error', (e) => {
  if (e.target && e.target.tagName === 'SCRIPT') {
    fault('notLoaded', e.target.src);
  } else if (e.error instanceof WebAssembly.RuntimeError) {
    fault('stopped', e.error.message);
  }
}, true);
addEventListener('unhandledrejection', (e) => {
  if (e.reason instanceof WebAssembly.RuntimeError) fault('stopped', e.reason.message);
});

Object.assign(program, {
  kotirPage: page,
  locateFile: (file, prefix) => prefix + url(file),
  onAbort(what) { fault('stopped', 'Aborted(' + what + ')'); },
  onRuntimeInitialized() { runtimeReady(); },
  print(text) { writeText(text + '\n'); },
  printErr(text) { console.warn(text); },
});
loadProgram();

Promise.all([runtime, picture(language.current), recording, offerFound]).then(() => {
  if (root.dataset.state !== 'loading') return;
  stats.ready = performance.now();
  loading.hidden = true;
  setState('ready');
});

let started = false;
// The page's own controls (the bar, the help, the recordings' panels) are no start gesture; a
// key is on the control the focus is on as it arrives (the help, closed by the key, gives the
// focus back first).
function ownControl(e) {
  const on = e.type === 'keydown' ? document.activeElement : e.target;
  return on instanceof Element && on.closest('#bar, #help, .page-control') !== null;
}
// Keys that go from control to control, and a modifier held for one.
const keysBetween = ['Tab', 'Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];
// Sound may start only in a gesture the browser counts as one: a key, a mouse press, or the
// end of a touch (not its start). The touch's start is held back from the keys meanwhile.
function gesture(e) {
  if (started || ownControl(e) || (e.type === 'keydown' && keysBetween.includes(e.key))) return;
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
  const playOn = choseToContinue(e);
  // Today's market: the page's local date, whose market the program makes.
  const daily = dailyChosen(e);
  const onward = playOn ? offerFound : Promise.resolve(null);
  withdraw();
  const code = language.current;
  // A language chosen in this visit is the program's to play in; else it is the default, and
  // the program picks (a recording replays in its own: run.cpp), so it gets every picture, as
  // a game played on does, which keeps its own.
  const codes = language.chosen && !playOn ? [code] : Object.keys(pictureFiles);
  const languageArgs = [language.chosen ? '--lang' : '--default-lang', code];
  const audio = openAudio({
    muted: options.muted, worklets: options.worklets, bench: bench, stats: stats,
  });
  const titles = Promise.all(codes.map(picture));
  const inputs = [runtime, titles, audio, recording, onward];
  Promise.all(inputs).then(([, bytes, opened, played, kept]) => {
    page.audio = opened;
    root.dataset.audio = opened ? opened.kind : 'none';
    if (root.dataset.state === 'ended') {
      if (opened) opened.ctx.close().catch(() => {});
      return;
    }
    codes.forEach((c, i) => {
      if (bytes[i]) program.FS.writeFile(pictureFiles[c], new Uint8Array(bytes[i]));
    });
    // The keys are the game's now, unless the focus is on a control still shown.
    if (isGame(document.activeElement) || prompt.contains(document.activeElement)) focusGame();
    prompt.hidden = true;
    setState('running');
    for (const type of gestures) removeEventListener(type, gesture, { capture: true });
    if (played) {
      replaying = true;
      // In the program's current folder, beside the title pictures, named by a relative name.
      const fallback = played.from === 'link' ? 'link.rec' : 'kept.rec';
      const name = replayFileName(played.name, fallback,
        (n) => program.FS.analyzePath('/' + n).exists);
      program.FS.writeFile('/' + name, played.bytes);
      playDaily(recordingDaily(played.bytes));
      program.callMain(['--play', name].concat(languageArgs));
    } else if (kept) {
      // The game plays on in the language it was played in.
      continuing = true;
      root.dataset.continued = kept.record.id;
      for (const button of downloads) button.hidden = false;
      playDaily(recordingDaily(kept.record.bytes));
      program.callMain(['--continue', continueGame(kept.record, kept.whole),
        '--default-lang', code]);
    } else {
      for (const button of downloads) button.hidden = false;
      playDaily(daily);
      program.callMain(['--record', newGame()].concat(daily ? ['--daily', daily] : [],
        languageArgs));
    }
  });
}
for (const type of gestures) addEventListener(type, gesture, { capture: true, passive: false });

checkBuild();
if ('serviceWorker' in navigator && window.isSecureContext) {
  addEventListener('load', () => {
    navigator.serviceWorker.register('service-worker.js', { updateViaCache: 'none' })
      .catch(() => {});
  });
}
