// The board's own parts: the hash, the texts, the day window, the rate limiter, the judging of
// a recording against the harness's own replay, and the SQLite store.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <tuple>

#include "board/board_text.h"
#include "board/day_window.h"
#include "board/game_check.h"
#include "board/rate_limit.h"
#include "board/sha256.h"
#include "board/store.h"
#include "kotir_version.h"
#include "programs/kotir-board/board_options.h"
#include "record/line_check.h"
#include "support/child_process.h"
#include "support/json_lines.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

using testing::ParseJson;
using testing::ReadFileText;
using testing::TempDir;

// Checks the board's parts one after another, from pure functions up to the store. For the judging
// tests, Played runs the replay harness on a script of keys and returns the recording with the
// harness's last state; the recording, as it is or altered and passed through Reseal, goes to
// JudgeRecording, and ExpectKeptAsTheHarness compares the verdict with the harness's figures.
// Tests that need files make their own temporary directory, so they do not depend on one another's
// order. Date fails the test on a bad text but still returns a date, so the caller runs on.
CivilDate Date(const char* text) {
  CivilDate date;
  EXPECT_TRUE(ParseIsoDate(text, date)) << text;
  return date;
}

// The third text is 56 bytes long, the shortest whose padding no longer fits its own block. The
// million letters fill exactly 15,625 blocks of 64 bytes, so their padding needs a block to
// itself.
TEST(Sha256, GivesTheStandardsDigests) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The length labels a failure, since printing the data would put a million letters in the log.
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.data), c.digest) << c.data.size();
}

// Every length of tail and padding, against the system's own sha256sum.
TEST(Sha256, AgreesWithSha256sumAcrossTheBlockEdges) {
  TempDir dir("kotir-board");
  // Padding takes at least 9 bytes, a marker and an 8-byte length, so 55 bytes still fit one block
  // and 56 need a second. 119 and 120 are the same edge one block later.
  for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
    std::string data;
    // Characters from 33 to 122. The pattern repeats after 90 bytes, not 64, so neighbouring
    // blocks differ and a block hashed twice or out of turn would show.
    for (size_t i = 0; i < length; ++i) data += static_cast<char>('!' + (i * 7) % 90);
    const testing::ChildRun run = testing::RunChild({"/usr/bin/sha256sum"}, dir.path(), data);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The first 64 characters are the digest in hex; sha256sum prints a file name after it.
    EXPECT_EQ(Sha256Hex(data), run.out.substr(0, 64)) << length;
  }
}

// The limit counts characters, not bytes. Markup and quotes are no reason to refuse a name, since
// escaping is left to JsonString and HtmlText. Refused are the empty name, control characters
// (also U+0085, which takes two bytes) and malformed UTF-8: a sequence cut short, an overlong form
// and a surrogate.
TEST(BoardText, NamesAreFreeTextOfAtMost24PrintableCharacters) {
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {"Ann", true},
      {"Котировальщик из Москвы!", true},  // 24 Cyrillic characters, 46 bytes
      {"Котировальщик из Москвы!!", false},
      {"'; DROP TABLE games; --", true},
      {"<script>alert(1)</script>", false},  // 25
      {"<script>alert(1)</script", true},
      {"\u202etxt.exe", true},
      {"", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},
      {"cut\xd0", false},
      {"overlong\xc0\xaf", false},
      {"surrogate\xed\xa0\x80", false},
      {"\xf0\x9f\x98\x80 smile", true},
  };
  // An empty refusal means that the name is taken.
  for (const auto& c : cases) EXPECT_EQ(NameRefusal(c.name).empty(), c.taken) << c.name;
}

// Whatever a name holds, its JSON reads back as the very name, with nothing in it that a page
// could take for markup or that turns the text around it.
TEST(BoardText, JsonReadsBackAsTheTextAndHoldsNoMarkup) {
  for (const std::string& text :
       {std::string("plain"), std::string("say \"hi\" \\ back"), std::string("<script>x</script>"),
        std::string("a&b"), std::string("\u202eevil\u2066\u200f"), std::string("line\u2028sep"),
        std::string("\x01\x1f\x7f\xc2\x9b"), std::string("Котировальщик \xf0\x9f\x98\x80")}) {
    const std::string json = JsonString(text);
    EXPECT_EQ(ParseJson(json).text, text) << json;
    // Searched for in the JSON as raw bytes: these characters may appear there in escaped form
    // alone, though ParseJson must still give them back.
    for (const char* raw : {"<", ">", "&", "\u202e", "\u2066", "\u200f", "\u2028", "\x7f"}) {
      EXPECT_EQ(json.find(raw), std::string::npos) << json << " holds " << raw;
    }
  }
}

TEST(BoardText, HtmlShowsMarkupAsText) {
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"\"q\" & a", "&quot;q&quot; &amp; a"},
      {"bell\x07", "bell&#x7;"},
      {"Котировальщик", "Котировальщик"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.text), c.html);
}

TEST(DayWindow, ADayTakesGamesFromItsDateUntilTwoDaysAfterAndNoneAfterTomorrow) {
  // The verdict follows from today minus the game's date in days: -1 to 2 is open, 3 is closed, -2
  // is not yet open. From 2024-02-28 to 2024-03-01 is 2 days because of 29 February, so that game
  // is still taken, while the one of the 27th is not.
  const struct {
    const char* game;
    const char* today;
    DayVerdict verdict;
  } cases[] = {
      {"2027-01-03", "2027-01-03", DayVerdict::Open},
      {"2027-01-01", "2027-01-03", DayVerdict::Open},
      {"2026-12-31", "2027-01-03", DayVerdict::Closed},
      {"2027-01-04", "2027-01-03", DayVerdict::Open},
      {"2027-01-05", "2027-01-03", DayVerdict::NotYetOpen},
      {"2024-02-28", "2024-03-01", DayVerdict::Open},  // over a leap day
      {"2024-02-27", "2024-03-01", DayVerdict::Closed},
      {"2027-01-01", "2026-12-31", DayVerdict::Open},
      {"2027-01-02", "2026-12-31", DayVerdict::NotYetOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayOpen(Date(c.game), Date(c.today)), c.verdict) << c.game << " on " << c.today;
  }
}

TEST(RateLimiter, LetsABurstUpToTheRateThenOneAsEachSlotFillsAgain) {
  // Six a minute makes one slot every 10 seconds, which the times below rely on.
  RateLimiter limiter(6);
  // The limiter is handed the time instead of reading a clock, so the test needs no sleeping and
  // gives the same answer on a slow machine.
  const RateLimiter::Clock::time_point start{};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", start)) << i;
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start));
  EXPECT_TRUE(limiter.Allow("10.0.0.2", start)) << "another address has its own";
  // A refusal costs nothing: despite this one at 9 seconds, the slot is there at 10. That call
  // spends it, so a second later there is none again.
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(9)));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(10)));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(11)));
  // A long pause fills the bucket, and no more than full.
  const auto later = start + std::chrono::hours(1);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", later)) << i;
  EXPECT_FALSE(limiter.Allow("10.0.0.1", later));
}

TEST(RateLimiter, ZeroMeansNoLimit) {
  RateLimiter limiter(0);
  // All the calls carry the same instant, so no refilling could account for their being allowed.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.Allow("10.0.0.1", {}));
}

// A recording's lines with their checks made again, as a forger would after changing one.
std::string Reseal(const std::string& text) {
  // Rebuilds all the lines, not just the changed one, because the checks are chained: a line's
  // check depends on everything before it.
  std::string out;
  uint32_t crc = 0;
  size_t at = 0;
  while (at < text.size()) {
    // Each line, the last one too, has to end in a newline, as the next search starts one past it.
    size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // The last mark on the line is the one that counts, so a " ~" inside the text stays part of
    // it. A line with no mark is taken whole and gains a check.
    const size_t mark = line.rfind(" ~");
    const std::string body = line.substr(0, mark);
    // The check covers the line's text on top of the running value. Only then are the check itself
    // and the newline folded in, ready for the next line; another order would give checks that do
    // not match.
    crc = Crc32(body, crc);
    const std::string whole = body + CheckSuffix(crc);
    crc = Crc32(whole.substr(body.size()), crc);
    crc = Crc32("\n", crc);
    out += whole + "\n";
  }
  return out;
}

// A daily game made by the harness from keys, with the harness's own last state.
struct HarnessGame {
  std::string recording;
  testing::Json last;
};

HarnessGame Played(const std::string& date, const std::string& keys) {
  TempDir dir("kotir-board");
  const std::string script = (dir.path() / "game.txt").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the harness opens it.
  std::ofstream(script) << "--daily " << date << "\n" << keys << "\n";
  const std::string recording = (dir.path() / "game.rec").string();
  const testing::ReplayRun run = testing::RunReplay({"--script", script, "--record", recording});
  // EXPECT rather than ASSERT, since googletest's ASSERT cannot be used in a function that returns
  // a value. After a failure the caller still gets whatever was read.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return {ReadFileText(recording), run.last()};
}

// The harness's last state after replaying `recording`.
testing::Json Replayed(const std::string& recording) {
  TempDir dir("kotir-board");
  const std::string path = (dir.path() / "game.rec").string();
  std::ofstream(path) << recording;
  // The harness takes a recording in place of a script, so the result comes from the keys in the
  // text and not from anything remembered of the first run.
  const testing::ReplayRun run = testing::RunReplay({"--script", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.last();
}

void ExpectKeptAsTheHarness(const GameVerdict& verdict, const testing::Json& last) {
  // An empty code means the game was kept. On a refusal this leaves just the helper, and the
  // calling test goes on.
  ASSERT_EQ(verdict.code, "") << verdict.error;
  EXPECT_TRUE(verdict.result.reached_results);
  EXPECT_EQ(verdict.result.days_played, last["DaysPlayed"].number);
  EXPECT_EQ(verdict.result.balance, last["Balance"].number);
  EXPECT_EQ(verdict.result.profit, last["Profit"].number);
}

// Date of the games played here, and in most tests also the board's today, which keeps them inside
// the day window.
constexpr const char* kDate = "2027-01-03";

// Buying and selling on some days, so that cash, debt and profit all move.
std::string TradedKeys(int days) {
  // Days go round in threes: an order of 20, then one of 10 a row further down, then none, each
  // closing with F2. One day gives "Space Esc 20 Enter F2 F10 Space". F10 is what leads to the
  // results, as the refusal test shows by replacing it.
  std::string keys = "Space";
  for (int day = 0; day < days; ++day) {
    keys += day % 3 == 0 ? " Esc 20 Enter F2" : day % 3 == 1 ? " Down Esc 10 Enter F2" : " F2";
  }
  return keys + " F10 Space";
}

TEST(JudgeRecording, KeepsAnHonestGameWithTheResultsTheHarnessGives) {
  for (int days : {1, 7, 60}) {
    const HarnessGame game = Played(kDate, TradedKeys(days));
    const GameVerdict verdict = JudgeRecording(game.recording, Date(kDate));
    ExpectKeptAsTheHarness(verdict, game.last);
    EXPECT_EQ(verdict.date, Date(kDate));
  }
}

// A player's waits between keys, as the window records them: the board replays them at once,
// and must reach what the harness reaches polling them one by one.
TEST(JudgeRecording, KeepsAGameOfLongWaitsWithTheResultsTheHarnessGives) {
  std::string keys = "poll:1234567 Space";
  for (int day = 0; day < 30; ++day) {
    keys += day % 2 == 0 ? " poll:210000 Esc poll:33333 3 poll:90001 Enter poll:150000 F2"
                         : " poll:77777 Down Esc poll:12345 3 Enter poll:250000 F2";
  }
  keys += " poll:400000 F10 poll:20000 Space";
  const HarnessGame game = Played(kDate, keys);
  // Without recorded waits the comparison below would pass and prove nothing about them.
  ASSERT_NE(game.recording.find("\npoll:"), std::string::npos) << game.recording;
  ExpectKeptAsTheHarness(JudgeRecording(game.recording, Date(kDate)), game.last);
}

TEST(JudgeRecording, KeepsAForgedGameOnlyWithTheResultItsKeysGive) {
  const HarnessGame game = Played(kDate, TradedKeys(7));
  std::string forged = game.recording;
  // A recording holds one key to a line, so this finds the first digit of the first "20". The
  // match starts at the newline, hence the + 1 when the digit is changed.
  const size_t at = forged.find("\n2 ~");
  ASSERT_NE(at, std::string::npos) << forged;
  forged[at + 1] = '9';  // 90 shares bought where 20 were
  forged = Reseal(forged);
  const GameVerdict verdict = JudgeRecording(forged, Date(kDate));
  // The truth is a fresh replay of the forged keys, not the state of the honest game.
  const testing::Json truth = Replayed(forged);
  ExpectKeptAsTheHarness(verdict, truth);
  EXPECT_NE(verdict.result.balance, game.last["Balance"].number) << "the forgery changed nothing";
}

TEST(JudgeRecording, RefusesWhatIsNoFinishedGameOfAnOpenDay) {
  const std::string honest = Played(kDate, TradedKeys(2)).recording;
  std::string changed_byte = honest;
  // Not resealed, so the check no longer fits the line and the text counts as damaged. The other
  // altered texts are resealed where they are used, so that they get past the checks and fail for
  // their own reason.
  changed_byte[changed_byte.find("Space")] = 'X';
  std::string other_version = honest;
  other_version.replace(other_version.find(kVersion), std::string(kVersion).size(), "0.9.9");
  // Cutting off the end needs no resealing, because a check depends on what comes before it and
  // not on what follows.
  const std::string cut = honest.substr(0, honest.rfind("end "));
  std::string no_results = honest;
  no_results.replace(no_results.find("F10 ~"), 3, "F2");
  // Puts one long wait in front of the first key. The "~0" is a placeholder that Reseal replaces
  // with the proper check.
  const auto with_polls = [&](uint64_t polls) {
    return Reseal(honest.substr(0, honest.find("Space")) + "poll:" + std::to_string(polls) +
                  " ~0\n" + honest.substr(honest.find("Space")));
  };

  std::string not_daily;
  {
    TempDir dir("kotir-board");
    const std::string path = (dir.path() / "plain.rec").string();
    EXPECT_EQ(
        testing::RunReplay({"--time", "10:20:30.40", "--keys", TradedKeys(2), "--record", path})
            .exit_code,
        0);
    not_daily = ReadFileText(path);
  }

  // An empty code with status 0 stands for a game that is kept; the other numbers are HTTP
  // statuses. The closed day is three days after the game and the unopened one two days before it.
  // The oversized text ends in characters with no check, yet is expected to be "too-large" and not
  // "damaged", so size has to be judged first.
  const struct {
    const char* what;
    std::string text;
    const char* today;
    const char* code;
    int status;
  } cases[] = {
      {"a changed byte", changed_byte, kDate, "damaged", 400},
      {"a script of keys", "Space F10 Space\n", kDate, "damaged", 400},
      {"another version's", Reseal(other_version), kDate, "version", 400},
      {"no date's market", not_daily, kDate, "not-daily", 400},
      {"a closed day", honest, "2027-01-06", "closed", 410},
      {"a day not yet open", honest, "2027-01-01", "not-open", 425},
      {"a cut recording", cut, kDate, "unfinished", 400},
      {"one that never reaches its results", Reseal(no_results), kDate, "unfinished", 400},
      {"polls past a script's limit", with_polls(kMaxScriptIdlePolls + 1), kDate, "steps", 400},
      {"polls at a script's limit", with_polls(kMaxScriptIdlePolls - 1'000'000), kDate, "", 0},
      {"over 8 MB", honest + std::string(8 << 20, '#'), kDate, "too-large", 413},
  };
  for (const auto& c : cases) {
    const GameVerdict verdict = JudgeRecording(c.text, Date(c.today));
    EXPECT_EQ(verdict.code, c.code) << c.what << ": " << verdict.error;
    EXPECT_EQ(verdict.status, c.status) << c.what;
  }
}

TEST(JudgeRecording, GamesOnSeveralThreadsAtOnceEachGetTheirOwnResult) {
  std::vector<HarnessGame> games;
  for (int days : {3, 5, 8, 13}) games.push_back(Played(kDate, TradedKeys(days)));
  std::vector<std::thread> threads;
  // Sized before the threads start, so that each thread appends to its own element and no lock is
  // needed.
  std::vector<std::vector<GameVerdict>> verdicts(games.size());
  for (size_t i = 0; i < games.size(); ++i) {
    // The index is captured by value, since the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        verdicts[i].push_back(JudgeRecording(games[i].recording, Date(kDate)));
      }
    });
  }
  // The verdicts may be read only after all threads have ended, so the comparing is done here and
  // not inside them.
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < games.size(); ++i) {
    for (const GameVerdict& verdict : verdicts[i]) ExpectKeptAsTheHarness(verdict, games[i].last);
  }
}

TEST(BoardOptions, TakeTheSettingsAndRefuseWhatWouldNotServe) {
  // Needed are a port and a place to keep games, either --data or --database; --help passes
  // without them. Port 0 is accepted, but 65536 is past the range and "80x" has a letter left
  // over. 2027 is no leap year, so its 29 February is refused, and so is an option given twice.
  const struct {
    std::vector<std::string> args;
    bool taken;
  } cases[] = {
      {{"--data", "d", "--port", "8088"}, true},
      {{"--database", "postgresql://board@/board", "--port", "0"}, true},
      {{"--data", "d"}, false},
      {{"--port", "8088"}, false},
      {{"--data", "d", "--port", "65536"}, false},
      {{"--data", "d", "--port", "80x"}, false},
      {{"--data", "d", "--port", "1", "--database", "mysql://x"}, false},
      {{"--data", "d", "--port", "1", "--rate", "-1"}, false},
      {{"--data", "d", "--port", "1", "--today", "2027-02-29"}, false},
      {{"--data", "d", "--port", "1", "--deadline", "0"}, false},
      {{"--data", "d", "--port", "1", "--port", "2"}, false},
      {{"--help"}, true},
  };
  for (const auto& c : cases) {
    BoardOptions options;
    std::string error;
    EXPECT_EQ(ParseBoardOptions(c.args, options, error), c.taken) << c.args[0] << " " << error;
  }
  BoardOptions options;
  std::string error;
  ASSERT_TRUE(ParseBoardOptions({"--data", "d", "--port", "8088", "--listen", "::1", "--rate", "0",
                                 "--trusted-proxy", "10.0.0.1,10.0.0.2", "--today", "2027-01-03",
                                 "--deadline", "7", "--replays", "3", "--site", "s"},
                                options, error))
      << error;
  const BoardSettings& s = options.settings;
  EXPECT_EQ(options.data_dir, "d");
  EXPECT_EQ((std::tuple(s.port, s.listen, s.rate_per_minute, s.replay_threads, s.site_dir)),
            (std::tuple(8088, std::string("::1"), 0, 3, std::string("s"))));
  // The list is split at its comma and keeps the order given.
  EXPECT_EQ(s.trusted_proxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(s.today, Date("2027-01-03"));
  EXPECT_EQ(s.deadline, std::chrono::seconds(7));
}

// Builds a game whose id and recording follow from the hash alone, so a test can work out again
// what the store should return without keeping the original.
NewGame Game(const std::string& hash, const std::string& name, double balance) {
  NewGame game;
  game.hash = hash;
  game.id = hash.substr(0, 16);
  game.date = kDate;
  game.name = name;
  game.days = 3;
  game.balance = balance;
  // Profit is what exceeds 5000 and does not go below zero: 5100 gives 100, and 1 gives 0.
  game.profit = balance > 5000 ? balance - 5000 : 0;
  // The last two bytes are a control character and one that is not valid UTF-8, so a store that
  // treated recordings as text could not return them unchanged.
  game.recording = "recording of " + hash + " \x01\xff";
  return game;
}

TEST(SqliteStore, RanksEachNamesFirstGameBestFirstAndKeepsARecordingOnce) {
  TempDir dir("kotir-board");
  const std::string path = (dir.path() / "board.sqlite").string();
  {
    const std::unique_ptr<Store> store = OpenSqliteStore(path);
    // Reused for several calls, so the unranked game must clear the rank left by the one before
    // it.
    KeptGame kept;
    ASSERT_EQ(store->Keep(Game(Sha256Hex("a"), "Ann", 5100), kept), KeepOutcome::Kept);
    EXPECT_TRUE(kept.ranked);
    EXPECT_EQ(kept.rank, 1);
    // Bob's 5200 beats Ann's 5100 and takes first place, which moves Ann to second.
    ASSERT_EQ(store->Keep(Game(Sha256Hex("b"), "Bob", 5200), kept), KeepOutcome::Kept);
    EXPECT_EQ(kept.rank, 1);
    ASSERT_EQ(store->Keep(Game(Sha256Hex("c"), "Ann", 9000), kept), KeepOutcome::Kept);
    EXPECT_FALSE(kept.ranked) << "Ann's second game of the day";
    EXPECT_EQ(kept.rank, std::nullopt);
    ASSERT_EQ(store->Keep(Game(Sha256Hex("d"), "Cy", 5100), kept), KeepOutcome::Kept);
    EXPECT_EQ(kept.rank, 3) << "equal to Ann's, and sent after it";
    // The same recording under another name and balance is still a copy, because the hash decides.
    // The three names read back below show that Dee was not added.
    EXPECT_EQ(store->Keep(Game(Sha256Hex("a"), "Dee", 1), kept), KeepOutcome::Copy);
  }
  // Opened again, as the next start finds it.
  const std::unique_ptr<Store> store = OpenSqliteStore(path);
  const std::vector<KeptGame> day = store->Day(kDate, 100);
  ASSERT_EQ(day.size(), 3U);
  EXPECT_EQ(day[0].name, "Bob");
  EXPECT_EQ(day[1].name, "Ann");
  EXPECT_EQ(day[1].balance, 5100);
  EXPECT_EQ(day[2].name, "Cy");
  EXPECT_EQ(store->Day("2027-01-04", 100).size(), 0U);
  // The second argument caps the number of games returned, here 2 of 3.
  EXPECT_EQ(store->Day(kDate, 2).size(), 2U);
  EXPECT_EQ(store->Recording(day[1].id), Game(Sha256Hex("a"), "", 0).recording);
  // An unknown id gives no value rather than an empty recording.
  EXPECT_EQ(store->Recording("0000000000000000"), std::nullopt);
}

// Eight threads send the same 20 games, 160 sends in all, and each game may be kept for one sender
// only.
TEST(SqliteStore, KeepsOneOfTheSameGameSentOnManyThreads) {
  TempDir dir("kotir-board");
  const std::unique_ptr<Store> store = OpenSqliteStore((dir.path() / "board.sqlite").string());
  // Atomic because all the threads add to it.
  std::atomic<int> kept_count = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int game = 0; game < 20; ++game) {
        KeptGame kept;
        // The hash comes from the game's number alone while the name differs by thread, so the
        // threads compete for the same recordings under different names.
        const NewGame sent = Game(Sha256Hex(std::to_string(game)), "n" + std::to_string(i), game);
        if (store->Keep(sent, kept) == KeepOutcome::Kept) ++kept_count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kept_count, 20);
}

}  // namespace
}  // namespace kotir
