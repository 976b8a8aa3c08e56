// The page's side of a day's board (docs/DESIGN.md, the board's interface): whether its own
// origin has one, asked once; the offer to send a daily game's recording under a name, and
// the board's answer in the player's language; the day's table in the Results panel. A static
// site answers 404, and the page then shows none of it.
import { goodName, kMaxNameChars } from './board-name.js';
import { make, pageButton } from './elements.js';
import { money } from './results-store.js';
import { inShown, shownLanguages } from './show-texts.js';
import { texts } from './texts.js';

const root = document.documentElement;
let answers = 0;
const kNameKey = 'kotir-board-name';

const found = fetch('/api/board', { credentials: 'same-origin', cache: 'no-store' })
  .then((response) => (response.ok ? response.json() : null))
  .then((answer) => Boolean(answer && answer.board === 'kotir-board'), () => false);

function rememberedName() {
  try {
    return localStorage.getItem(kNameKey) || '';
  } catch (e) {
    return '';
  }
}
function rememberName(name) {
  try {
    localStorage.setItem(kNameKey, name);
  } catch (e) {
    // Then the player types it again next time.
  }
}

// One line a language shown, of a text of `texts` or of the board's refusals.
function sayLines(element, pick) {
  element.textContent = '';
  for (const lang of shownLanguages()) make('p', { lang: lang, textContent: pick(texts[lang]) },
    element);
}

// What the page says of the board's answer to a game sent: its place, or why it was refused.
export async function answerText(response, date) {
  let body = null;
  try {
    body = await response.json();
  } catch (e) {
    // No JSON: said as a refusal of no known kind.
  }
  if (response.status === 201 && body) {
    const detail = { rank: body.rank, date: body.date || date };
    return (t) => (body.ranked ? t.boardPlace(detail) : t.boardUnranked(detail));
  }
  const code = body && typeof body.code === 'string' ? body.code : 'other';
  return (t) => t.boardRefused[code] || t.boardRefused.other;
}

// Under a daily game's end: a name field and the button that sends the recording.
export function offerSubmit(parent, date, bytes) {
  found.then((board) => {
    if (!board || !bytes) return;
    const form = make('form', { id: 'board-submit', className: 'page-control' }, parent);
    const label = make('label', { textContent: inShown('boardName') + ' ' }, form);
    // The field counts UTF-16 units, the board characters: room for 24 of any kind.
    const field = make('input', { id: 'board-name', type: 'text', maxLength: 2 * kMaxNameChars,
      value: rememberedName(), autocomplete: 'nickname' }, label);
    field.addEventListener('keydown', (e) => e.stopPropagation());
    const send = pageButton('boardSubmit', form);
    send.id = 'board-send';
    send.type = 'submit';
    const answer = make('div', { id: 'board-answer', className: 'small' }, form);
    answer.setAttribute('role', 'status');
    // Marked on the root too, for the tests to wait for.
    const answered = (pick) => {
      sayLines(answer, pick);
      root.dataset.boardAnswer = String(++answers);
    };
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      const name = field.value;
      if (!goodName(name)) return answered((t) => t.boardBadName);
      rememberName(name);
      send.disabled = true;
      sayLines(answer, (t) => t.boardSending);
      let pick;
      try {
        const response = await fetch('/api/games?name=' + encodeURIComponent(name), {
          method: 'POST', credentials: 'same-origin', body: bytes,
          headers: { 'Content-Type': 'text/plain; charset=utf-8' },
        });
        pick = await answerText(response, date);
      } catch (err) {
        pick = (t) => t.boardNoAnswer;
      }
      send.disabled = false;
      answered(pick);
    });
  });
}

// The day's table in `panel`: the ranked games of `date`, best first, names as text only.
export function showDayBoard(panel, date) {
  found.then(async (board) => {
    if (!board) return;
    const section = panel.querySelector('#day-board') ||
      make('section', { id: 'day-board' }, panel);
    let games = null;
    try {
      const response = await fetch('/api/days/' + encodeURIComponent(date),
        { credentials: 'same-origin', cache: 'no-store' });
      const body = response.ok ? await response.json() : null;
      games = body && Array.isArray(body.games) ? body.games : null;
    } catch (e) {
      games = null;
    }
    section.textContent = '';
    make('h3', { textContent: inShown('boardDay', { date: date }) }, section);
    if (!games) return sayLines(make('div', {}, section), (t) => t.boardNoAnswer);
    const table = make('table', { id: 'day-board-table' }, section);
    const head = make('thead', {}, table);
    for (const lang of shownLanguages()) {
      const row = make('tr', { lang: lang }, head);
      for (const title of texts[lang].boardColumns) make('th', { textContent: title }, row);
    }
    const body = make('tbody', {}, table);
    if (!games.length) {
      make('td', { colSpan: 5, textContent: inShown('boardEmpty') }, make('tr', {}, body));
    }
    for (const g of games) {
      const row = make('tr', {}, body);
      const cells = [String(g.rank), String(g.name), String(g.days), money(Number(g.balance)),
        money(Number(g.profit))];
      for (const cell of cells) make('td', { textContent: cell }, row);
    }
    root.dataset.dayBoard = date;
  });
}
