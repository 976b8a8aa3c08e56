// The page's own words (not the game's), by language, and the one function that puts them into
// the page: both languages side by side unless told otherwise.
'use strict';

(function () {
  const texts = {
    ru: {
      start: 'Нажмите любую клавишу или коснитесь экрана, чтобы начать',
      loading: 'Загрузка…',
      fullscreen: 'Полный экран',
      download: 'Скачать запись',
      again: 'Играть снова',
      help: 'Как играть',
      keypad: 'Кнопки',
      close: 'Понятно',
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
        ['h3', 'Числа'],
        ['p', 'Цифры идут группами по три через точку: 000.005.000 — это 5 000, 000.039 — 39. ' +
            'Убыток, как и в оригинале, показан прибылью 000.000.000.'],
      ],
    },
    en: {
      start: 'Press any key or tap to start',
      loading: 'Loading…',
      fullscreen: 'Fullscreen',
      download: 'Download the recording',
      again: 'Play again',
      help: 'How to play',
      keypad: 'Keypad',
      close: 'Got it',
      ended: {
        0: 'The game is over: the results were shown.',
        1: 'The graphics did not start: no game was played.',
        2: 'The recording was refused: no game was played.',
        255: 'The game was broken off (Ctrl-Break): no results.',
        other: 'The program has stopped.',
      },
      keys: {
        Escape: 'clear', Enter: 'enter', Tab: 'next', Backspace: 'back', Delete: 'delete',
        Home: 'start', End: 'end', F2: 'close day', F10: 'end game', Space: 'blank',
        Period: 'point', ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left',
        ArrowRight: 'right',
      },
      helpBody: [
        ['h2', 'How to play'],
        ['p', 'You have 5000 $ and trade shares of four companies, one day at a time. You buy ' +
            'at the «продажи» price and sell at the «закупки» price (10 % lower). Only cash ' +
            'counts: shares you hold add nothing to the profit until you sell them.'],
        ['p', 'The game ends with F10; by bankruptcy, when at the close of a day the debt is ' +
            'more than the initial sum; or after day 499.'],
        ['h3', 'Keys and buttons'],
        ['li', 'To buy 20 shares: Esc (empties the field), 2, 0, Enter.'],
        ['li', '↑ ↓ switch between buying and selling, Tab goes to the next company.'],
        ['li', '← → Home End move the cursor in the field, ⌫ and Del delete.'],
        ['li', 'F2 closes the day, F10 ends the game.'],
        ['li', 'The buttons on the screen are the same keys; «Keypad» in the bar hides and ' +
            'shows them.'],
        ['h3', 'Numbers'],
        ['p', 'Digits come in groups of three with dots between: 000.005.000 is 5 000, 000.039 ' +
            'is 39. A loss shows, as in the original, as a profit of 000.000.000.'],
      ],
    },
  };

  // A block of [tag, text] pairs as elements; list items in a row share one list.
  function buildBlock(lang, items) {
    const section = document.createElement('section');
    section.lang = lang;
    let list = null;
    for (const [tag, text] of items) {
      const element = document.createElement(tag);
      element.textContent = text;
      if (tag === 'li') {
        if (!list) list = section.appendChild(document.createElement('ul'));
        list.appendChild(element);
      } else {
        list = null;
        section.appendChild(element);
      }
    }
    return section;
  }

  let shown = ['ru', 'en'];
  function pick(get, between = ' / ') {
    return shown.map((lang) => get(texts[lang])).filter((t) => t !== undefined).join(between);
  }

  // data-text="name": the text, in every language shown (data-text-lang: in that one);
  // data-text-block="name": one section per language; a key button (data-code): what the key does, and its name for assistive tools.
  function apply(langs) {
    if (langs) shown = langs.filter((lang) => texts[lang]);
    for (const element of document.querySelectorAll('[data-text]')) {
      // data-text-lang: this language's text alone, shown only while the language is.
      const lang = element.dataset.textLang;
      if (lang) element.hidden = !shown.includes(lang);
      element.textContent = lang ? texts[lang][element.dataset.text]
        : pick((t) => t[element.dataset.text]);
    }
    for (const element of document.querySelectorAll('[data-text-block]')) {
      element.replaceChildren(...shown.map((lang) =>
        buildBlock(lang, texts[lang][element.dataset.textBlock])));
    }
    for (const button of document.querySelectorAll('#keypad [data-code]')) {
      const hint = pick((t) => t.keys[button.dataset.code]);
      // A line each, to fit a key.
      button.querySelector('.hint').textContent = pick((t) => t.keys[button.dataset.code], '\n');
      button.setAttribute('aria-label', hint ? button.dataset.name + ': ' + hint
        : button.dataset.name);
    }
  }

  window.kotirTexts = {
    texts: texts,
    apply: apply,
    // One of the texts, in every language shown.
    get(name) { return pick((t) => t[name]); },
    ended(code) { return pick((t) => t.ended[code] || t.ended.other); },
  };
})();
