// The page's own words (not the game's), by language: one table for the page, its panels and
// what it says when a recording or the program fails. A text is a string, or a function of
// the details it names.

const megabytes = (n) => (n / 1048576).toFixed(n < 1048576 ? 1 : 0);

export const texts = {
  ru: {
    start: 'Нажмите любую клавишу или коснитесь экрана, чтобы начать',
    continueOr: 'или начните новую: неоконченная партия останется в браузере',
    loading: 'Загрузка…',
    fullscreen: 'Полный экран',
    download: 'Скачать запись',
    again: 'Играть снова',
    help: 'Как играть',
    keypad: 'Кнопки',
    mute: 'Без звука',
    close: 'Понятно',
    helpEsc: 'Esc — закрыть справку',
    replayOffer: 'Это запись партии: она воспроизводится сама. Любая клавиша ускоряет её вдвое, ' +
        'Esc отдаёт партию вам с того места, где она идёт.',
    // Recordings, the Share link, the results and what ends the page.
    notFetched: (d) => 'Запись не загрузилась' + (d ? ' (' + d + ')' : '') + '.',
    badAddress: 'В ?play= можно указать только путь к файлу на этом сайте.',
    tooLarge: (d) => 'Запись больше ' + megabytes(d.bytes) + ' МБ: такую страница не удержит.',
    tooSlow: (d) => 'Запись не пришла за ' + Math.round(d.fetchMs / 1000) + ' с.',
    empty: 'Файл записи пуст.',
    notRead: 'Файл не удалось прочитать.',
    notRecording: (d) => (d && d.name ? d.name + ' — не запись игры: её первая строка не ' +
        'такая, как у записи (kotir-recording …).' : 'Это не запись игры.'),
    fileNotKept: 'Браузер не дал странице сохранить файл, чтобы воспроизвести его.',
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
    dropHere: 'Отпустите файл, чтобы посмотреть запись',
    // Asked before a file opened or dropped ends the game being played.
    replaceQuestion: 'Воспроизвести эту запись? Текущая игра закончится.',
    replaceSave: 'Сначала скачать запись этой игры',
    replacePlay: 'Воспроизвести',
    replaceKeep: 'Продолжить игру',
    linkLabel: 'Ссылка на эту партию',
    noResults: 'Сыгранных партий нет.',
    notKept: 'Итоги этой партии не сохранены: браузер не дал места для них.',
    columns: ['Дата', 'Рынок', 'Дни', 'Наличность/долг', 'Прибыль'],
    watch: 'Смотреть запись этой партии',
    // Today's market, its share line and the day's board.
    dailyStart: 'Рынок дня',
    dailyTitle: (d) => 'КОТИРОВАЛЬЩИК — рынок дня ' + d.date,
    dailyNote: (d) => 'Рынок дня ' + d.date,
    shareResult: 'Поделиться итогом',
    shareCopied: 'Итог и ссылка на партию скопированы.',
    shareNotCopied: 'Браузер не дал скопировать итог: выделите его и скопируйте сами.',
    boardName: 'Имя в таблице дня',
    boardSubmit: 'Отправить в таблицу дня',
    boardBadName: 'Имя — от 1 до 24 печатных знаков.',
    boardSending: 'Отправляется…',
    boardPlace: (d) => 'Принято: место ' + d.rank + ' в таблице дня ' + d.date + '.',
    boardUnranked: (d) => 'Принято, но в зачёт дня ' + d.date + ' идёт только первая партия ' +
        'под этим именем.',
    boardNoAnswer: 'Таблица дня не ответила; попробуйте ещё раз.',
    boardRefused: {
      damaged: 'Таблица не приняла запись: она повреждена.',
      version: 'Таблица не приняла запись: она сделана другой версией игры.',
      'not-daily': 'Таблица принимает только партии рынка дня.',
      closed: 'Этот день уже закрыт: партии за него больше не принимаются.',
      'not-open': 'Этот день ещё не открыт.',
      unfinished: 'Таблица не приняла партию: она не дошла до итогов.',
      copy: 'Эта партия уже есть в таблице.',
      'too-large': 'Запись слишком велика для таблицы.',
      rate: 'Слишком много отправок подряд; попробуйте позже.',
      steps: 'Запись слишком длинна: таблица её не проигрывает.',
      name: 'Таблица не приняла имя: от 1 до 24 печатных знаков.',
      busy: 'Таблица сейчас занята; попробуйте через минуту.',
      store: 'Таблица не смогла сохранить партию; попробуйте позже.',
      other: 'Таблица не приняла партию.',
    },
    boardDay: (d) => 'Таблица дня ' + d.date,
    boardColumns: ['Место', 'Имя', 'Дни', 'Наличность/долг', 'Прибыль'],
    boardEmpty: 'За этот день партий ещё нет.',
    // The games kept in the browser: the offer to play on, what is set aside, the export.
    continueButton: (d) => 'Продолжить: день ' + d.day + ', ' + (d.debt ? 'долг ' : 'остаток ') +
        d.money,
    continueStarted: (d) => 'партия начата ' + d.started,
    keptSetAside: (d) => 'Сохранённая партия, начатая ' + d.started + ', отложена в сторону. ' +
        d.why,
    damagedAt: (d) => 'Запись повреждена: строка ' + d.line + ' не такая, какой была записана.',
    programRefused: (d) => 'Программа не приняла запись' + (d ? ': ' + d : '.'),
    continueRefused: 'Программа не приняла сохранённую партию; она отложена в сторону, ' +
        'в хранилище браузера.',
    notSaved: 'Браузер не дал места, чтобы сохранить эту партию: если страница закроется, ' +
        'она пропадёт. Игра продолжается.',
    keptNote: 'Браузер хранит записи последних 100 оконченных партий и все неоконченные; ' +
        'чтобы они не пропали при очистке браузера, скачайте их.',
    exportButton: 'Скачать мои партии',
    importButton: 'Загрузить партии',
    imported: (d) => 'Загружено: итогов — ' + d.results + ', партий — ' + d.games +
        ' (остальные уже были здесь).',
    importNotKept: 'Браузер сохранил не всё из файла партий: не хватило места.',
    importEmpty: 'Файл партий пуст.',
    importNotOurs: 'Это не файл партий этой игры.',
    importFormat: (d) => 'Файл партий другого вида (' + d.theirs +
        '): эта страница его не читает.',
    importCut: 'Файл партий обрывается: в нём нет последней строки. Ничего не загружено.',
    importDamaged: (d) => 'Файл партий повреждён в строке ' + d.line +
        '. Ничего не загружено.',
    importTooLarge: (d) => 'Файл партий больше ' + megabytes(d.bytes) + ' МБ: такой страница ' +
        'не загружает.',
    // How the program ended, by its exit code.
    ended: {
      0: 'Игра окончена, итоги подведены.',
      1: 'Графика не запустилась: игра не началась.',
      2: 'Запись не принята: игра не началась.',
      255: 'Игра прервана (Ctrl-Break), без итогов.',
      other: 'Программа остановилась.',
    },
    // What the keys do, under their names on the on-screen keys.
    keys: {
      Escape: 'очистить', Enter: 'ввод', Tab: 'дальше', Backspace: 'забой', Delete: 'удалить',
      Home: 'в начало', End: 'в конец', F2: 'конец дня', F10: 'конец игры', Space: 'пробел',
      Period: 'точка', ArrowUp: 'вверх', ArrowDown: 'вниз', ArrowLeft: 'влево',
      ArrowRight: 'вправо',
    },
    helpBody: [
      ['h2', 'Как играть'],
      ['p', 'У вас 5000 $, и вы торгуете акциями четырёх компаний день за днём. Покупаете вы ' +
          'по цене «продажи», продаёте по цене «закупки» (она на 10 % ниже). Считаются только ' +
          'деньги: акции на руках не входят в прибыль, пока вы их не продадите.'],
      ['p', 'Игра кончается по F10; банкротством, если при закрытии дня долг больше начальной ' +
          'суммы; или после 499-го дня.'],
      ['h3', 'Клавиши и кнопки'],
      ['li', 'Чтобы купить 20 акций: Esc (поле очистится), 2, 0, Enter.'],
      ['li', '↑ ↓ — между покупкой и продажей, Tab — следующая компания.'],
      ['li', '← → Home End — курсор в поле, ⌫ и Del — стереть.'],
      ['li', 'F2 — закрыть день, F10 — закончить игру.'],
      ['li', 'Кнопки на экране — те же клавиши; «Кнопки» в панели прячет и показывает их.'],
      ['h3', 'Страница с клавиатуры'],
      ['li', 'Пока фокус на игре, все клавиши, и Tab тоже, — клавиши игры.'],
      ['li', 'Ctrl+] (на русской раскладке Ctrl+Ъ) — из игры к кнопкам страницы и обратно; ' +
          'между кнопками — Tab и Shift+Tab, нажать — Enter или пробел.'],
      ['li', 'Ctrl+0 или «Без звука» — выключить и включить звук; выбор запоминается.'],
      ['li', 'Для программ чтения с экрана страница говорит, что изменилось; Alt+1…4 — цены ' +
          'компании и ваши акции, Alt+C — остаток или долг, Alt+P — прибыль. В игру эти ' +
          'клавиши не попадают.'],
      ['li', 'Esc закрывает эту справку.'],
      ['h3', 'Числа'],
      ['p', 'Цифры идут группами по три через точку: 000.005.000 — это 5 000, 000.039 — 39. ' +
          'Убыток, как и в оригинале, виден по минусу среди цифр прибыли (000.00-.640 — ' +
          'убыток 640), а в итогах показан прибылью 0 $.'],
    ],
  },
  en: {
    start: 'Press any key or tap to start',
    continueOr: 'or begin a new one: the unfinished game stays in the browser',
    loading: 'Loading…',
    fullscreen: 'Fullscreen',
    download: 'Download the recording',
    again: 'Play again',
    help: 'How to play',
    keypad: 'Keypad',
    mute: 'Mute',
    close: 'Got it',
    helpEsc: 'Esc closes the help',
    replayOffer: 'This is a recorded game: it plays by itself. Any key makes it twice as fast; ' +
        'Esc hands the game over to you, from where it stands.',
    // Recordings, the Share link, the results and what ends the page.
    notFetched: (d) => 'The recording could not be fetched' + (d ? ' (' + d + ')' : '') + '.',
    badAddress: '?play= takes only the path of a file on this site.',
    tooLarge: (d) => 'The recording is over ' + megabytes(d.bytes) +
        ' MB: more than the page can hold.',
    tooSlow: (d) => 'The recording did not arrive within ' + Math.round(d.fetchMs / 1000) +
        ' s.',
    empty: 'The recording file is empty.',
    notRead: 'The file could not be read.',
    notRecording: (d) => (d && d.name ? d.name + ' is no recording of the game: its first ' +
        'line is not a recording\'s (kotir-recording ...).'
      : 'This file is not a recording of the game.'),
    fileNotKept: 'The browser did not let the page keep the file to replay it.',
    badLink: 'The link is damaged: it holds no whole recording.',
    noUnpack: 'This browser cannot unpack such links.',
    otherVersion: (d) => 'The recording was made by another version of the game (' + d.theirs +
        '), and this is ' + d.ours + ': it might play out differently, so it won\'t be ' +
        'replayed.',
    damaged: 'This recording is damaged and can\'t be played.',
    stopped: 'The program has stopped and cannot go on.',
    notLoaded: 'The program did not load.',
    tooLongToShare: 'The recording is too long for a link: download it as a file.',
    nothingToShare: 'Nothing to share yet.',
    copied: 'Link copied.',
    openButton: 'Open a recording',
    shareButton: 'Share',
    resultsButton: 'Results',
    dropHere: 'Drop the file to watch the recording',
    replaceQuestion: 'Replay this recording? The game in progress ends.',
    replaceSave: 'First download this game\'s recording',
    replacePlay: 'Replay',
    replaceKeep: 'Go on playing',
    linkLabel: 'A link to this game',
    noResults: 'No games played yet.',
    notKept: 'The results of this game were not kept: the browser gave no room for them.',
    columns: ['Date', 'Market start', 'Days', 'Cash/debt', 'Profit'],
    watch: 'Watch the recording of this game',
    dailyStart: "Today's market",
    dailyTitle: (d) => 'КОТИРОВАЛЬЩИК — the market of ' + d.date,
    dailyNote: (d) => 'The market of ' + d.date,
    shareResult: 'Share the result',
    shareCopied: 'The result and the link to the game are copied.',
    shareNotCopied: 'The browser would not copy the result: select it and copy it yourself.',
    boardName: "Name on the day's board",
    boardSubmit: "Submit to today's board",
    boardBadName: 'A name is 1 to 24 printable characters.',
    boardSending: 'Sending…',
    boardPlace: (d) => 'Taken: place ' + d.rank + " on the board of " + d.date + '.',
    boardUnranked: (d) => 'Taken, but on the board of ' + d.date + ' only the first game under ' +
        'this name is ranked.',
    boardNoAnswer: 'The board did not answer; try again.',
    boardRefused: {
      damaged: 'The board refused the recording: it is damaged.',
      version: 'The board refused the recording: another version of the game made it.',
      'not-daily': 'The board takes games of a day\'s market only.',
      closed: 'This day is closed: its board takes no more games.',
      'not-open': 'This day is not open yet.',
      unfinished: 'The board refused the game: it did not reach its results.',
      copy: 'This game is on the board already.',
      'too-large': 'The recording is too large for the board.',
      rate: 'Too many games sent at once; try again later.',
      steps: 'The recording is too long for the board to replay.',
      name: 'The board refused the name: 1 to 24 printable characters.',
      busy: 'The board is busy; try again in a minute.',
      store: 'The board could not keep the game; try again later.',
      other: 'The board refused the game.',
    },
    boardDay: (d) => "The day's board, " + d.date,
    boardColumns: ['Place', 'Name', 'Days', 'Cash/debt', 'Profit'],
    boardEmpty: 'No games on this day yet.',
    continueButton: (d) => 'Continue: day ' + d.day + ', ' + (d.debt ? 'debt ' : 'cash ') +
        d.money,
    continueStarted: (d) => 'the game began ' + d.started,
    keptSetAside: (d) => 'A kept game, begun ' + d.started + ', is set aside. ' + d.why,
    damagedAt: (d) => 'The recording is damaged: its line ' + d.line +
        ' is not as it was written.',
    programRefused: (d) => 'The program refused the recording' + (d ? ': ' + d : '.'),
    continueRefused: 'The program refused the kept game; it is set aside, in the browser\'s ' +
        'storage.',
    notSaved: 'The browser gave no room to keep this game: should the page close, it is ' +
        'lost. The game goes on.',
    keptNote: 'The browser keeps the recordings of the last 100 finished games and of every ' +
        'unfinished one; export them to keep them when the browser is cleared.',
    exportButton: 'Export my games',
    importButton: 'Import',
    imported: (d) => 'Imported ' + d.results + ' results and ' + d.games +
        ' games (the others were here already).',
    importNotKept: 'The browser did not keep all of the file of games: it gave no room.',
    importEmpty: 'The file of games is empty.',
    importNotOurs: 'This is not a file of this game\'s games.',
    importFormat: (d) => 'The file of games is of another kind (' + d.theirs +
        '): this page does not read it.',
    importCut: 'The file of games is cut short: it has no last line. Nothing was imported.',
    importDamaged: (d) => 'The file of games is damaged at its line ' + d.line +
        '. Nothing was imported.',
    importTooLarge: (d) => 'The file of games is over ' + megabytes(d.bytes) +
        ' MB: the page does not import one so large.',
      ended: {
        0: 'Game over.',
        1: 'The graphics did not start: no game was played.',
        2: 'The recording was refused: no game was played.',
        255: 'Game interrupted (Ctrl-Break)',
        other: 'The program has stopped.',
      },
      keys: {
        Escape: 'clear', Enter: 'OK', Tab: 'next', Backspace: 'back', Delete: 'delete',
        Home: 'start', End: 'end', F2: 'close day', F10: 'end game', Space: 'space',
        Period: 'point', ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left',
        ArrowRight: 'right',
      },
      helpBody: [
        ['h2', 'How to play'],
        ['p', 'You have $5,000 and trade shares of four companies, one day at a time. You buy ' +
            'at the «buy at» price and sell at the «sell at» price (10% lower). Only cash ' +
            'counts: shares you hold add nothing to the profit until you sell them.'],
        ['p', 'The game ends with F10; by bankruptcy, when at the close of a day the debt is ' +
            'more than the starting capital; or after day 499.'],
        ['h3', 'Keys and buttons'],
        ['li', 'To buy 20 shares: Esc (empties the field), 2, 0, Enter.'],
        ['li', '↑ ↓ switch between buying and selling, Tab goes to the next company.'],
        ['li', '← → Home End move the cursor in the field, ⌫ and Del delete.'],
        ['li', 'F2 closes the day, F10 ends the game.'],
        ['li', 'The buttons on the screen are the same keys; «Keypad» in the bar hides and ' +
            'shows them.'],
        ['h3', 'The page by keyboard'],
        ['li', 'While the game has the focus, every key is the game\'s, Tab too.'],
        ['li', 'Ctrl+] goes from the game to the page\'s buttons and back; Tab and Shift+Tab ' +
            'go between the buttons, Enter or Space presses one.'],
        ['li', 'Ctrl+0 or «Mute» switches the sound off and on; the choice is kept.'],
        ['li', 'For screen readers the page says what changed; Alt+1…4 read a company\'s ' +
            'prices and your shares, Alt+C the cash or debt, Alt+P the profit. These keys ' +
            'never reach the game.'],
        ['li', 'Esc closes this help.'],
        ['h3', 'Numbers'],
        ['p', 'Digits come in groups of three with commas between: 000,005,000 is 5,000, ' +
            '000,039 is 39. A loss shows as a minus before the profit (-00,000,640 is a loss ' +
            'of $640), and the results say «Loss».'],
      ],
    },
  };
  
  export const kLanguages = Object.keys(texts);
  
  // One text in one language; undefined where the table has none.
  export function textIn(lang, key, detail) {
    const t = texts[lang][key];
    return typeof t === 'function' ? t(detail) : t;
  }
  
  // One text in each of `langs`, joined; the languages without it left out.
  export function textInAll(langs, key, detail, between = ' / ') {
    return langs.map((lang) => textIn(lang, key, detail)).filter((t) => t !== undefined)
      .join(between);
  }
  
  // How the program ended, by its exit code.
  export function endedText(langs, code) {
    return langs.map((lang) => texts[lang].ended[code] || texts[lang].ended.other).join(' / ');
  }
  