// The device's side of the page (declared in web_page.h): waits that give the browser its
// turn, the canvas, the text panel, the audio and the page's settings. The page itself
// (page/kotir-page.js) sets Module.kotirPage before the program starts.
mergeInto(LibraryManager.library, {
  $kotirWeb: {
    wake: null,
    picture: null,       // {rgba, graphics, polls, keys} as last shown by the program
    // The part of the picture changed since the last paint: x1, y1 inclusive, x2, y2 exclusive.
    dirty: null,
    // A paint is asked for: at the next animation frame (frame) or by a timer (timer).
    paintPending: false,
    frame: false,
    timer: 0,
    image: null,
    // A zero wait must still let the browser run, but a zero timer is clamped to 4 ms once
    // timers nest; a message is not.
    channel: null,
    paint: function() {
      if (!kotirWeb.paintPending) return;
      kotirWeb.paintPending = false;
      if (kotirWeb.timer) clearTimeout(kotirWeb.timer);
      kotirWeb.timer = 0;
      var p = kotirWeb.picture;
      var page = Module.kotirPage;
      var d = kotirWeb.dirty;
      kotirWeb.dirty = null;
      if (d) kotirWeb.copy(p, d[0], d[1], d[2] - d[0], d[3] - d[1]);
      page.painted(p.polls, p.keys, p.graphics);
    },
    onFrame: function() {
      kotirWeb.frame = false;
      kotirWeb.paint();
    },
    // A paint keeps the time it was first asked for, unless one is asked for at once. A timer
    // paints outside an animation frame, which the browser then shows at its next one, so that
    // a step of the ticker costs no frame request of its own.
    askPaint: function(delay_ms) {
      kotirWeb.paintPending = true;
      if (kotirWeb.frame || (kotirWeb.timer && delay_ms > 0)) return;
      if (delay_ms > 0) {
        kotirWeb.timer = setTimeout(kotirWeb.paint, delay_ms);
        return;
      }
      if (kotirWeb.timer) clearTimeout(kotirWeb.timer);
      kotirWeb.timer = 0;
      kotirWeb.frame = true;
      requestAnimationFrame(kotirWeb.onFrame);
    },
    // Only the changed part is copied and shown, so that a step of the ticker costs the ticker's
    // box and not the screen. The picture is the page's own, as the program's memory may move.
    copy: function(p, x, y, w, h) {
      if (!kotirWeb.image) kotirWeb.image = new ImageData(640, 480);
      var image = kotirWeb.image;
      for (var row = y; row < y + h; row++) {
        var at = 4 * (row * 640 + x);
        image.data.set(HEAPU8.subarray(p.rgba + at, p.rgba + at + 4 * w), at);
      }
      Module.kotirPage.presented(image, x, y, w, h);
    },
  },

  kotir_web_wait__deps: ['$kotirWeb', '$Asyncify'],
  kotir_web_wait: function(timeout_ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      function wake() {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        kotirWeb.wake = null;
        wakeUp();
      }
      kotirWeb.wake = wake;
      if (timeout_ms > 0) {
        timer = setTimeout(wake, timeout_ms);
      } else {
        if (!kotirWeb.channel) {
          kotirWeb.channel = new MessageChannel();
          kotirWeb.channel.port1.onmessage = function() { if (kotirWeb.wake) kotirWeb.wake(); };
        }
        kotirWeb.channel.port2.postMessage(0);
      }
    });
  },

  kotir_web_wake__deps: ['$kotirWeb'],
  kotir_web_wake: function() {
    // Called from inside a key handler that runs while the program waits: the program goes on
    // once that handler has returned.
    Promise.resolve().then(function() { if (kotirWeb.wake) kotirWeb.wake(); });
  },

  kotir_web_show_picture__deps: ['$kotirWeb'],
  kotir_web_show_picture: function(rgba, graphics, x, y, w, h, polls, keys, show_at_ms) {
    kotirWeb.picture = {rgba: rgba, graphics: graphics, polls: polls, keys: keys};
    if (w > 0 && h > 0) {
      var d = kotirWeb.dirty;
      kotirWeb.dirty = d ? [Math.min(d[0], x), Math.min(d[1], y), Math.max(d[2], x + w),
                            Math.max(d[3], y + h)]
                         : [x, y, x + w, y + h];
    }
    // The program's clock is performance.now(). A drawing whose time has come is put on the
    // canvas now, which the browser shows at its next frame.
    var delay_ms = Math.floor(show_at_ms - performance.now());
    if (show_at_ms > 0 && delay_ms <= 0) {
      kotirWeb.paintPending = true;
      kotirWeb.paint();
      return;
    }
    kotirWeb.askPaint(delay_ms);
  },

  kotir_web_poll_mark: function(polls) { Module.kotirPage.pollMark(polls); },

  kotir_web_keys_taken: function(keys) { Module.kotirPage.keysTaken(keys); },

  kotir_web_news: function() { Module.kotirPage.news(); },

  kotir_web_write_text: function(utf8, length) {
    Module.kotirPage.writeText(UTF8ToString(utf8, length));
  },

  kotir_web_clear_text: function() { Module.kotirPage.clearText(); },

  kotir_web_replay_note: function(utf8, length) {
    Module.kotirPage.replayNote(UTF8ToString(utf8, length));
  },

  kotir_web_toggle_fullscreen: function() { Module.kotirPage.toggleFullscreen(); },

  kotir_web_finish__deps: ['$kotirWeb'],
  kotir_web_finish: function(exit_code) {
    // The picture's memory goes with the program: the last one is shown now.
    kotirWeb.paint();
    Module.kotirPage.finished(exit_code);
  },

  kotir_web_game_result: function(market, days_played, balance, profit, game, daily, share) {
    var m = market >> 2;
    Module.kotirPage.gameResult({hour: HEAP32[m], minute: HEAP32[m + 1], second: HEAP32[m + 2],
                                 hundredths: HEAP32[m + 3], days: days_played,
                                 balance: balance, profit: profit, game: UTF8ToString(game),
                                 daily: UTF8ToString(daily), share: UTF8ToString(share)});
  },

  kotir_web_time_of_day: function(fields) {
    var t = Module.kotirPage.timeOfDay;
    if (!t) return 0;
    for (var i = 0; i < 4; i++) HEAP32[(fields >> 2) + i] = t[i];
    return 1;
  },

  kotir_web_num_lock: function() { return Module.kotirPage.numLock ? 1 : 0; },

  kotir_web_page_russian: function() { return Module.kotirPage.language === 'ru' ? 1 : 0; },

  kotir_web_audio_rate: function() {
    var audio = Module.kotirPage.audio;
    return audio ? audio.rate : 0;
  },

  kotir_web_audio_push: function(samples, count) {
    var block = new Float32Array(count);
    var base = samples >> 1;
    for (var i = 0; i < count; i++) block[i] = HEAP16[base + i] / 32768;
    Module.kotirPage.audio.push(block);
  },

  kotir_web_audio_played: function() { return Module.kotirPage.audio.played(); },
});
