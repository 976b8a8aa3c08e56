// What the page's script offers the device (src/devices/web/web_library.js): waits that give
// the browser its turn, the canvas, the text panel, the speaker's audio and the page's settings.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Sleeps until timeout_ms has passed or kotir_web_wake is called, letting the browser run.
void kotir_web_wait(uint32_t timeout_ms);
// Ends the running wait as soon as the browser is done with the event being handled.
void kotir_web_wake();

// The picture changed within x, y, w, h (picture pixels; w 0 when no pixel did): the page
// shows it at its next animation frame, or at show_at_ms on the page's clock if that is later,
// reading the 640 x 480 RGBA pixels where they are then (the program waits meanwhile, and
// changes them only before its next call). `polls` (key polls so far) and `keys` (keys handed
// to the game so far) say what the picture shows, for the tests and the benchmark.
void kotir_web_show_picture(const uint32_t* rgba, int graphics, int x, int y, int w, int h,
                            double polls, double keys, double show_at_ms);
// Every 20000th key poll, for the benchmark.
void kotir_web_poll_mark(double polls);
// The game has taken keys since the last call (`keys`: handed to it so far) and polls for the
// next: the page keeps the game's recording, which holds them now.
void kotir_web_keys_taken(double keys);
// The game in words has news (the program's kotir_game_news): the page takes it now.
void kotir_web_news();

void kotir_web_write_text(const char* utf8, size_t length);
void kotir_web_clear_text();
// What the replay being played is doing (its speed, or that the player has it now), in the
// page's language; empty once nothing replays.
void kotir_web_replay_note(const char* utf8, size_t length);
void kotir_web_toggle_fullscreen();
// The program has ended with this code.
void kotir_web_finish(int exit_code);
// A game reached its results: the time of day its market was drawn from (hour, minute,
// second, hundredths), the days played, the cash (a debt below 0), the profit, and the
// recorded game's id (empty when the game was unrecorded), the date of a daily game's market
// and its share line (both empty for another game).
void kotir_web_game_result(const int* market, int days_played, double balance, double profit,
                           const char* game, const char* daily, const char* share);

// The time of day the page was asked for (hour, minute, second, hundredths); 0 when none.
int kotir_web_time_of_day(int* fields);
int kotir_web_num_lock();
// 1 when the page is in Russian, 0 when in English: the program's messages follow it.
int kotir_web_page_russian();

// The speaker's audio: its sample rate, 0 when there is none (muted, refused or absent).
int kotir_web_audio_rate();
// Hands 16-bit samples to the audio output, to be played after those handed before.
void kotir_web_audio_push(const int16_t* samples, size_t count);
// How many of the samples handed over have been played by now.
double kotir_web_audio_played();
}
