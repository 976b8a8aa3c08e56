// The bar's Results button and its table of the games played here, best first, each with its
// recording to watch while the browser keeps it; the export of every kept game and result into
// one file and its import; and a word to the player when the browser refuses to keep a game's
// result.
import { closePanel, make, pageButton, saveFile } from './elements.js';
import { note } from './faults.js';
import { exportText, kMaxImportBytes, readExport } from './games-file.js';
import { importGames, readGames } from './games-store.js';
import { hooks } from './hooks.js';
import { fileStamp } from './options.js';
import { replayKept } from './replay-source.js';
import { showDayBoard } from './board.js';
import { lastDaily } from './daily.js';
import { bestFirst, importResults, keepResult, money, readResults } from './results-store.js';
import { fillLines, inShown, shownLanguages } from './show-texts.js';
import { texts } from './texts.js';

const bar = document.getElementById('bar') || document.body;
const resultsButton = pageButton('resultsButton', bar);
resultsButton.id = 'results';

const resultsPanel = make('div', { id: 'results-panel', className: 'panel page-control',
  hidden: true }, document.getElementById('panels') || document.body);
const resultsTable = make('table', { id: 'results-table' }, resultsPanel);
const unkept = make('div', { id: 'results-unkept', className: 'small', hidden: true },
  resultsPanel);
const keptNote = make('div', { id: 'kept-note', className: 'small' }, resultsPanel);
const exportButton = pageButton('exportButton', resultsPanel);
exportButton.id = 'export-games';
const importPicker = make('input', { type: 'file', id: 'import-file',
  className: 'page-control unseen', accept: '.txt,text/plain' }, resultsPanel);
importPicker.tabIndex = -1;
const importButton = pageButton('importButton', resultsPanel);
importButton.id = 'import-games';
const resultsClose = pageButton('close', resultsPanel);
resultsClose.id = 'results-close';
resultsClose.addEventListener('click', () => closePanel(resultsPanel, resultsButton));

// The results and the kept games last read: the table opens at once with them, and again with
// a fresh read (the database answers later, and another tab may have kept a game meanwhile).
let lastRead = [];
let recordings = new Map();
function refresh() {
  const games = readGames().catch(() => []);
  return Promise.all([readResults(), games]).then(([list, kept]) => {
    lastRead = list;
    recordings = new Map(kept.filter((g) => g.game).map((g) => [g.game, g.bytes]));
    if (!resultsPanel.hidden) showTable();
  });
}
refresh();

function watchButton(bytes, cell) {
  // No text of its own, so that the cell reads as its date; the mark is the style's.
  const b = make('button', { type: 'button', className: 'watch page-control',
    title: inShown('watch') }, cell);
  b.setAttribute('aria-label', inShown('watch'));
  b.addEventListener('click', () => replayKept(bytes));
}

function showTable() {
  resultsTable.textContent = '';
  const list = bestFirst(lastRead);
  const head = make('thead', {}, resultsTable);
  for (const lang of shownLanguages()) {
    const row = make('tr', { lang: lang }, head);
    for (const title of texts[lang].columns) make('th', { textContent: title }, row);
  }
  const body = make('tbody', {}, resultsTable);
  if (!list.length) {
    make('td', { colSpan: 5, textContent: inShown('noResults') }, make('tr', {}, body));
  }
  for (const r of list) {
    const row = make('tr', {}, body);
    // A daily game's market is its date's: both are shown.
    const market = r.daily ? r.market + ' · ' + r.daily : r.market;
    for (const cell of [r.date, market, String(r.days), money(r.balance), money(r.profit)]) {
      make('td', { textContent: cell }, row);
    }
    const bytes = r.game && recordings.get(r.game);
    if (bytes) watchButton(bytes, row.cells[0]);
  }
  keptNote.textContent = inShown('keptNote');
  resultsPanel.hidden = false;
}

function showResults() {
  // Opened from the keyboard, the panel takes the focus.
  const byKeys = document.activeElement === resultsButton;
  showTable();
  if (byKeys) exportButton.focus();
  refresh();
  showDayBoard(resultsPanel, lastDaily());
}
resultsButton.addEventListener('click', showResults);

// The export's name: the local time it was made, to the minute.
function exportName(t) { return 'kotir-games-' + fileStamp(t) + '.txt'; }

exportButton.addEventListener('click', async () => {
  const [results, games] = await Promise.all([readResults(), readGames().catch(() => [])]);
  saveFile(exportText(results, games), exportName(new Date()));
});

// A file of games merged into what is kept: nothing that is here already comes in twice, and a
// file that fails a check brings in nothing.
async function importFile(file) {
  if (!file) return;
  if (file.size > kMaxImportBytes) return note('importTooLarge', { bytes: kMaxImportBytes });
  let read;
  try {
    read = readExport(new Uint8Array(await file.arrayBuffer()));
  } catch (e) {
    return note((e && e.kind) || 'notRead', e && e.detail);
  }
  try {
    const [results, games] = await Promise.all([importResults(read.results),
      importGames(read.games)]);
    note('imported', { results, games });
  } catch (e) {
    note('importNotKept');
  }
  await refresh();
}
importPicker.addEventListener('change', () => {
  importFile(importPicker.files[0]);
  importPicker.value = '';
});
importButton.addEventListener('click', () => importPicker.click());

// The program's result of a game just played, kept and shown if the table is open; if the
// browser will not keep it, the player is told so, now and in the table.
export function gameResult(result) {
  return keepResult(result).then(refresh, () => {
    note('notKept');
    fillLines(unkept, 'notKept');
    unkept.hidden = false;
  });
}
// The tests keep results as the program does, from several tabs at once.
hooks.keepResult = gameResult;
