// The bar's Results button and its table of the games played here, best first; and a word to
// the player when the browser refuses to keep a game's result.
import { make, pageButton } from './elements.js';
import { note } from './faults.js';
import { hooks } from './hooks.js';
import { bestFirst, keepResult, money, readResults } from './results-store.js';
import { fillLines, inShown, shownLanguages } from './show-texts.js';
import { texts } from './texts.js';

const bar = document.getElementById('bar') || document.body;
const resultsButton = pageButton('resultsButton', bar);
resultsButton.id = 'results';

const resultsPanel = make('div', { id: 'results-panel', className: 'panel page-control',
  hidden: true }, document.body);
const resultsTable = make('table', { id: 'results-table' }, resultsPanel);
const unkept = make('div', { id: 'results-unkept', className: 'small', hidden: true },
  resultsPanel);
const resultsClose = pageButton('close', resultsPanel);
resultsClose.addEventListener('click', () => { resultsPanel.hidden = true; });

// The results last read: the table opens at once with them, and again with a fresh read (the
// database answers later, and another tab may have kept a game meanwhile).
let lastRead = [];
function refresh() {
  return readResults().then((list) => {
    lastRead = list;
    if (!resultsPanel.hidden) showTable();
  });
}
refresh();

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
    for (const cell of [r.date, r.market, String(r.days), money(r.balance), money(r.profit)]) {
      make('td', { textContent: cell }, row);
    }
  }
  resultsPanel.hidden = false;
}

function showResults() {
  showTable();
  refresh();
}
resultsButton.addEventListener('click', showResults);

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
