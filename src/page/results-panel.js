// The bar's Results button and its table of the games played here, best first.
import { make, pageButton } from './elements.js';
import { bestFirst, keepResult, money, readResults } from './results-store.js';
import { inShown, shownLanguages } from './show-texts.js';
import { texts } from './texts.js';

const bar = document.getElementById('bar') || document.body;
const resultsButton = pageButton('resultsButton', bar);
resultsButton.id = 'results';

const resultsPanel = make('div', { id: 'results-panel', className: 'panel page-control',
  hidden: true }, document.body);
const resultsTable = make('table', { id: 'results-table' }, resultsPanel);
const resultsClose = pageButton('close', resultsPanel);
resultsClose.addEventListener('click', () => { resultsPanel.hidden = true; });

function showResults() {
  resultsTable.textContent = '';
  const list = bestFirst(readResults());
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
resultsButton.addEventListener('click', showResults);

// The program's result of a game just played, kept and shown if the table is open.
export function gameResult(result) {
  keepResult(result);
  if (!resultsPanel.hidden) showResults();
}
