// Recordings in the page: where a replay comes from (?play=, a Share link, a file opened or
// dropped on the page), each read with a bound on its size and time; the Share link; the
// results of the games played here; and what the page says when a recording or the program fails.
'use strict';

window.KotirRecordings = (function () {
  const root = document.documentElement;
  const params = new URLSearchParams(location.search);

  // The program holds a recording several times over while it reads it; this much it holds
  // with room to spare, and a game by hand stays far below it. The time covers a slow line.
  // (The tests set window.kotirLimits before the page loads, to reach them quickly.)
  const limits = Object.assign({ bytes: 8 << 20, fetchMs: 30000 }, window.kotirLimits || {});
  const kMaxLinkChars = 2000000;  // what a browser takes as an address
  const kMaxResults = 1000;
  const kResultsKey = 'kotir-results';
  const kHandoverKey = 'kotir-open';
  const kLinkPrefix = '#rec=';
  const megabytes = (n) => (n / 1048576).toFixed(n < 1048576 ? 1 : 0);

  // What the page says, in each language: a string, or a function of the details.
  const kTexts = {
    ru: {
      notFetched: (d) => 'Запись не загрузилась' + (d ? ' (' + d + ')' : '') + '.',
      badAddress: 'В ?play= можно указать только путь к файлу на этом сайте.',
      tooLarge: () => 'Запись больше ' + megabytes(limits.bytes) + ' МБ: такую страница не удержит.',
      tooSlow: () => 'Запись не пришла за ' + Math.round(limits.fetchMs / 1000) + ' с.',
      empty: 'Файл записи пуст.',
      notRead: 'Файл не удалось прочитать.',
      badLink: 'Ссылка повреждена: в ней нет целой записи.',
      noUnpack: 'Этот браузер не умеет распаковывать такие ссылки.',
      otherVersion: (d) => 'Запись сделана другой версией игры (' + d.theirs + '), а это ' +
          d.ours + ': она может сыграть иначе, поэтому не воспроизводится.',
      damaged: 'Запись повреждена: ни один ход из неё не воспроизводится.',
      stopped: 'Программа остановилась и не может продолжать.',
      notLoaded: 'Программа не загрузилась.',
      tooLongToShare: 'Запись слишком длинна для ссылки: скачайте её файлом.',
      nothingToShare: 'Пока нечем поделиться.',
      copied: 'Ссылка скопирована.',
      openButton: 'Открыть запись',
      shareButton: 'Поделиться',
      resultsButton: 'Итоги',
      close: 'Закрыть',
      again: 'Играть снова',
      dropHere: 'Отпустите файл, чтобы посмотреть запись',
      linkLabel: 'Ссылка на эту партию',
      noResults: 'Сыгранных партий нет.',
      columns: ['Дата', 'Рынок', 'Дни', 'Наличность/долг', 'Прибыль'],
    },
    en: {
      notFetched: (d) => 'The recording could not be fetched' + (d ? ' (' + d + ')' : '') + '.',
      badAddress: '?play= takes only the path of a file on this site.',
      tooLarge: () => 'The recording is over ' + megabytes(limits.bytes) +
          ' MB: more than the page can hold.',
      tooSlow: () => 'The recording did not arrive within ' + Math.round(limits.fetchMs / 1000) +
          ' s.',
      empty: 'The recording\'s file is empty.',
      notRead: 'The file could not be read.',
      badLink: 'The link is damaged: it holds no whole recording.',
      noUnpack: 'This browser cannot unpack such links.',
      otherVersion: (d) => 'The recording was made by another version of the game (' + d.theirs +
          '), and this is ' + d.ours + ': it may play another game, so it is not replayed.',
      damaged: 'The recording is damaged: not one of its keys is replayed.',
      stopped: 'The program has stopped and cannot go on.',
      notLoaded: 'The program did not load.',
      tooLongToShare: 'The recording is too long for a link: download it as a file.',
      nothingToShare: 'Nothing to share yet.',
      copied: 'The link is copied.',
      openButton: 'Open a recording',
      shareButton: 'Share',
      resultsButton: 'Results',
      close: 'Close',
      again: 'Play again',
      dropHere: 'Drop the file to watch the recording',
      linkLabel: 'A link to this game',
      noResults: 'No games played yet.',
      columns: ['Date', 'Market', 'Days', 'Cash/debt', 'Profit'],
    },
  };
  // The page's one table of texts (page-texts.js) holds these too, so that its language
  // switch and its data-text keys reach the buttons made here.
  if (window.kotirTexts) {
    for (const lang of Object.keys(kTexts)) {
      const table = window.kotirTexts.texts[lang];
      if (!table) continue;
      for (const [key, value] of Object.entries(kTexts[lang])) {
        if (typeof value === 'string' && !(key in table)) table[key] = value;
      }
    }
  }
  // The page shows both languages until it has a switch; `language` names one to show alone.
  const api = { texts: kTexts, language: null };
  function text(lang, key, detail) {
    const t = kTexts[lang][key];
    return typeof t === 'function' ? t(detail) : t;
  }
  function both(key, detail) {
    if (api.language) return text(api.language, key, detail);
    return text('ru', key, detail) + ' / ' + text('en', key, detail);
  }
  // One line a language, each marked with it.
  function fillLines(element, key, detail) {
    element.textContent = '';
    for (const lang of api.language ? [api.language] : ['ru', 'en']) {
      const p = document.createElement('p');
      p.lang = lang;
      p.textContent = text(lang, key, detail);
      element.appendChild(p);
    }
  }

  function make(tag, props, parent) {
    const element = Object.assign(document.createElement(tag), props || {});
    if (parent) parent.appendChild(element);
    return element;
  }

  // The page's ending over a recording it cannot replay or a program that has died: it says
  // why, in words, and nothing goes on behind it.
  const stage = document.getElementById('stage') || document.body;
  const faultBox = make('div', { id: 'fault', className: 'overlay', hidden: true }, stage);
  faultBox.setAttribute('role', 'alert');
  const faultLines = make('div', {}, faultBox);
  const faultDetail = make('p', { className: 'small' }, faultBox);
  const faultAgain = make('button', { type: 'button', className: 'page-control' }, faultBox);
  faultAgain.addEventListener('click', () => location.replace(freshAddress()));
  let faulted = false;
  function fault(key, detail) {
    if (faulted) return;
    faulted = true;
    root.dataset.state = 'ended';
    root.dataset.fault = key;
    fillLines(faultLines, key, detail);
    faultDetail.textContent = typeof detail === 'string' ? detail : '';
    faultAgain.textContent = both('again');
    for (const id of ['prompt', 'ended']) {
      const overlay = document.getElementById(id);
      if (overlay) overlay.hidden = true;
    }
    faultBox.hidden = false;
    if (api.onFault) api.onFault(key);
  }

  // A note that ends nothing: a file that could not be opened, a link that could not be made.
  const bar = document.getElementById('bar') || document.body;
  const notice = make('p', { id: 'notice', className: 'small', hidden: true }, document.body);
  notice.setAttribute('role', 'status');
  function note(key, detail) {
    root.dataset.notice = key;
    fillLines(notice, key, detail);
    notice.hidden = false;
  }

  // The address of this page without a recording in it.
  function freshAddress() {
    const rest = new URLSearchParams(location.search);
    rest.delete('play');
    const query = rest.toString();
    return location.pathname + (query ? '?' + query : '');
  }

  // Reads a stream to its end, or fails with {kind: 'tooLarge'} past the size cap.
  async function readCapped(stream, maxBytes) {
    const reader = stream.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > maxBytes) {
        reader.cancel().catch(() => {});
        throw { kind: 'tooLarge' };
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // ?play=: a path on this site, never another origin nor a data:, blob: or javascript:
  // address, so that nobody's link can make a visitor's page read what it likes.
  function playAddress(text) {
    if (!text || /[\\\u0000-\u001f\u007f]/.test(text) || /^[a-z][a-z0-9+.-]*:/i.test(text) ||
        text.startsWith('//')) {
      return null;
    }
    let url;
    try {
      url = new URL(text, location.href);
    } catch (e) {
      return null;
    }
    return url.origin === location.origin && /^https?:$/.test(url.protocol) ? url : null;
  }

  async function fetchRecording(text) {
    const url = playAddress(text);
    if (!url) throw { kind: 'badAddress' };
    const abort = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; abort.abort(); }, limits.fetchMs);
    try {
      // same-origin: a redirect to another origin fails too.
      const response = await fetch(url.href, {
        mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache', signal: abort.signal,
      });
      if (!response.ok) throw { kind: 'notFetched', detail: 'HTTP ' + response.status };
      const length = Number(response.headers.get('Content-Length'));
      if (length > limits.bytes) throw { kind: 'tooLarge' };
      return await readCapped(response.body, limits.bytes);
    } catch (e) {
      if (timedOut) throw { kind: 'tooSlow' };
      if (e && e.kind) throw e;
      throw { kind: 'notFetched', detail: String((e && e.message) || e) };
    } finally {
      clearTimeout(timer);
      abort.abort();
    }
  }

  function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw { kind: 'badLink' };
    let binary;
    try {
      binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    } catch (e) {
      throw { kind: 'badLink' };
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function pack(bytes) {
    if (!window.CompressionStream) throw { kind: 'noUnpack' };
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return toBase64Url(new Uint8Array(await new Response(stream).arrayBuffer()));
  }
  // The unpacked size is capped too: a small link may unpack to a great deal.
  async function unpack(text) {
    if (!window.DecompressionStream) throw { kind: 'noUnpack' };
    if (text.length > kMaxLinkChars) throw { kind: 'tooLarge' };
    const packed = fromBase64Url(text);
    try {
      const stream = new Blob([packed]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw'));
      return await readCapped(stream, limits.bytes);
    } catch (e) {
      throw e && e.kind === 'tooLarge' ? e : { kind: 'badLink' };
    }
  }

  // What the page can tell before the program reads the file: that it is empty, or that its
  // first line names another format or version (the program refuses those as well).
  function precheck(bytes) {
    if (bytes.length === 0) throw { kind: 'empty' };
    const head = new TextDecoder().decode(bytes.subarray(0, 256)).split('\n')[0];
    const m = /^kotir-recording (\S+) (\S+) ~[0-9a-f]{8}\r?$/.exec(head);
    const ours = root.dataset.version;
    if (m && ours && (m[1] !== '1' || m[2] !== ours)) {
      throw { kind: 'otherVersion', detail: { theirs: m[1] === '1' ? m[2] : 'format ' + m[1], ours } };
    }
    return bytes;
  }

  // The recording this page replays: handed over by a file opened here, in a Share link, or at
  // ?play=; null when there is none. A failure ends the page with its reason, and gives
  // {failed: true}.
  function source() {
    let handover = null;
    try {
      handover = sessionStorage.getItem(kHandoverKey);
      if (handover !== null) sessionStorage.removeItem(kHandoverKey);
    } catch (e) {
      handover = null;
    }
    let from = null;
    let read;
    if (handover !== null) {
      from = 'file';
      read = unpack(handover);
    } else if (location.hash.startsWith(kLinkPrefix)) {
      from = 'link';
      read = unpack(location.hash.slice(kLinkPrefix.length));
    } else if (params.has('play')) {
      from = 'address';
      read = fetchRecording(params.get('play'));
    } else {
      return Promise.resolve(null);
    }
    root.dataset.source = from;
    return read.then(precheck).then((bytes) => {
      shared = bytes;
      return { bytes: bytes, from: from };
    }, (e) => {
      fault((e && e.kind) || 'notFetched', e && e.detail);
      return { failed: true };
    });
  }

  // A file opened or dropped here: checked as a link would be, then replayed by a fresh load of
  // the page (the program runs once a page), the file's bytes handed over within this tab.
  async function openFile(file) {
    if (!file) return;
    if (file.size > limits.bytes) return note('tooLarge');
    if (file.size === 0) return note('empty');
    let packed;
    try {
      const bytes = precheck(new Uint8Array(await file.arrayBuffer()));
      packed = await pack(bytes);
    } catch (e) {
      return note((e && e.kind) || 'notRead', e && e.detail);
    }
    try {
      sessionStorage.setItem(kHandoverKey, packed);
    } catch (e) {
      return note('tooLarge');
    }
    location.replace(freshAddress());
  }

  // The results of the games played here, as kotir --results keeps them for the window.
  function readResults() {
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
  function keepResult(r) {
    const two = (n) => String(n).padStart(2, '0');
    const t = new Date();
    const entry = {
      date: t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate()) + ' ' +
          two(t.getHours()) + ':' + two(t.getMinutes()),
      market: two(r.hour) + ':' + two(r.minute) + ':' + two(r.second) + '.' + two(r.hundredths),
      days: r.days, balance: r.balance, profit: r.profit,
    };
    const list = readResults();
    list.push(entry);
    // Past the bound, the worst game goes (the earlier of equals), so the table loses least.
    if (list.length > kMaxResults) list.splice(list.indexOf(bestFirst(list).pop()), 1);
    try {
      localStorage.setItem(kResultsKey, JSON.stringify(list));
    } catch (e) {
      // A full or forbidden store: the game itself is not the worse for it.
    }
    if (!resultsPanel.hidden) showResults();
  }
  // Best profit first; of equal profits, the earlier game first.
  function bestFirst(list) {
    return list.map((r, i) => [r, i]).sort((a, b) => b[0].profit - a[0].profit || a[1] - b[1])
      .map((pair) => pair[0]);
  }
  function money(value) {
    const text = value.toFixed(2);
    return text === '-0.00' ? '0.00' : text;
  }

  // The bar's buttons and their panels. A press on them is no start gesture (see kotir-page.js).
  function button(key, parent) {
    const b = make('button', { type: 'button', className: 'page-control' }, parent);
    b.textContent = both(key);
    b.dataset.text = key;
    // The game's keys never press the button.
    b.addEventListener('keydown', (e) => e.preventDefault());
    return b;
  }
  const picker = make('input', { type: 'file', id: 'open-file', className: 'page-control unseen',
    accept: '.rec,.txt,text/plain' }, bar);
  picker.setAttribute('aria-label', both('openButton'));
  picker.tabIndex = -1;
  const openButton = button('openButton', bar);
  openButton.id = 'open';
  const shareButton = button('shareButton', bar);
  shareButton.id = 'share';
  const resultsButton = button('resultsButton', bar);
  resultsButton.id = 'results';

  const sharePanel = make('div', { id: 'share-panel', className: 'panel page-control', hidden: true },
    document.body);
  const linkLabel = make('label', {}, sharePanel);
  linkLabel.textContent = both('linkLabel');
  const linkField = make('input', { id: 'share-link', type: 'text', readOnly: true }, linkLabel);
  linkField.addEventListener('keydown', (e) => e.stopPropagation());
  const shareClose = button('close', sharePanel);
  shareClose.addEventListener('click', () => { sharePanel.hidden = true; });

  const resultsPanel = make('div', { id: 'results-panel', className: 'panel page-control',
    hidden: true }, document.body);
  const resultsTable = make('table', { id: 'results-table' }, resultsPanel);
  const resultsClose = button('close', resultsPanel);
  resultsClose.addEventListener('click', () => { resultsPanel.hidden = true; });
  function showResults() {
    resultsTable.textContent = '';
    const list = bestFirst(readResults());
    const head = make('thead', {}, resultsTable);
    for (const lang of api.language ? [api.language] : ['ru', 'en']) {
      const row = make('tr', { lang: lang }, head);
      for (const title of kTexts[lang].columns) make('th', { textContent: title }, row);
    }
    const body = make('tbody', {}, resultsTable);
    if (!list.length) {
      make('td', { colSpan: 5, textContent: both('noResults') }, make('tr', {}, body));
    }
    for (const r of list) {
      const row = make('tr', {}, body);
      for (const cell of [r.date, r.market, String(r.days), money(r.balance), money(r.profit)]) {
        make('td', { textContent: cell }, row);
      }
    }
    resultsPanel.hidden = false;
  }

  picker.addEventListener('change', () => openFile(picker.files[0]));
  openButton.addEventListener('click', () => picker.click());
  resultsButton.addEventListener('click', showResults);

  // What Share sends: the replay this page plays, or the recording of the game played here.
  let shared = null;
  shareButton.addEventListener('click', async () => {
    const bytes = shared || (api.recording && api.recording());
    if (!bytes || !bytes.length) return note('nothingToShare');
    let link;
    try {
      link = location.origin + freshAddress() + kLinkPrefix + await pack(bytes);
    } catch (e) {
      return note((e && e.kind) || 'noUnpack');
    }
    if (link.length > kMaxLinkChars) return note('tooLongToShare');
    linkField.value = link;
    sharePanel.hidden = false;
    linkField.select();
    if (navigator.clipboard) {
      navigator.clipboard.writeText(link).then(() => note('copied'), () => {});
    }
  });

  // A file dropped anywhere on the page.
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    root.dataset.drop = 'over';
  });
  addEventListener('dragleave', (e) => { if (!e.relatedTarget) delete root.dataset.drop; });
  addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    delete root.dataset.drop;
    openFile(e.dataTransfer.files[0]);
  });
  // A Share link opened over this page changes only the fragment: it is a new replay.
  addEventListener('hashchange', () => {
    if (location.hash.startsWith(kLinkPrefix)) location.reload();
  });

  return Object.assign(api, {
    source: source,
    fault: fault,
    keepResult: keepResult,
    // Set by the page: the bytes of the recording of the game being played, or null.
    recording: null,
    onFault: null,
    // The program ended: a refused replay is said in words. True when the page has said so.
    finished(code, replaying) {
      if (!replaying || code !== 2) return false;
      const panel = document.getElementById('console');
      const lines = panel ? panel.textContent.trim().split('\n') : [];
      fault('damaged', lines.length ? lines[lines.length - 1] : '');
      return true;
    },
  });
})();
