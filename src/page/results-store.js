// The results of the games played here, as kotir --results keeps them for the window: in the
// browser's storage, at most kMaxResults, the worst game going past the bound. Storage is
// reached only when a result is read or kept, never at import, for the tests under Node.js.

const kMaxResults = 1000;
const kResultsKey = 'kotir-results';
const two = (n) => String(n).padStart(2, '0');

// The kept results that are whole; whatever else the store holds is left out.
export function readResults() {
  let list;
  try {
    list = JSON.parse(localStorage.getItem(kResultsKey) || '[]');
  } catch (e) {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list.filter((r) => r && typeof r.date === 'string' && typeof r.market === 'string' &&
      Number.isInteger(r.days) && Number.isFinite(r.balance) && Number.isFinite(r.profit));
}

// The program's result of a game ended at `t` as the table shows it.
export function resultEntry(r, t) {
  return {
    date: t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate()) + ' ' +
        two(t.getHours()) + ':' + two(t.getMinutes()),
    market: two(r.hour) + ':' + two(r.minute) + ':' + two(r.second) + '.' + two(r.hundredths),
    days: r.days, balance: r.balance, profit: r.profit,
  };
}

export function keepResult(r, t = new Date()) {
  const list = readResults();
  list.push(resultEntry(r, t));
  // Past the bound, the worst game goes (of equals the later, which the table ranks below the
  // earlier), so the table loses least.
  if (list.length > kMaxResults) list.splice(list.indexOf(bestFirst(list).pop()), 1);
  try {
    localStorage.setItem(kResultsKey, JSON.stringify(list));
  } catch (e) {
    // A full or forbidden store: the game itself is not the worse for it.
  }
}

// Best profit first; of equal profits, the earlier game first.
export function bestFirst(list) {
  return list.map((r, i) => [r, i]).sort((a, b) => b[0].profit - a[0].profit || a[1] - b[1])
    .map((pair) => pair[0]);
}

export function money(value) {
  const text = value.toFixed(2);
  return text === '-0.00' ? '0.00' : text;
}
