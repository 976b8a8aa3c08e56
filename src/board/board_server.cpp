// The board's server on cpp-httplib. Its own stream gives every request one deadline for the
// whole of it: httplib's read timeout is per read, so a sender of a byte a second would
// otherwise stay connected for as long as it liked.
#include "board/board_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <thread>

#include "base/text/decimal.h"
#include "board/board_text.h"
#include "board/game_check.h"
#include "board/rate_limit.h"
#include "board/sha256.h"
#include "kotir_version.h"

namespace kotir {

namespace {

using Clock = std::chrono::steady_clock;

// Threads taking tasks from a queue of at most `most` waiting ones; a full queue holds up the
// one who adds (for connections: the accepting thread, and then the kernel's backlog), so
// that nothing grows without bound.
class BoundedPool final : public httplib::TaskQueue {
 public:
  BoundedPool(size_t threads, size_t most) : most_(most) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~BoundedPool() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return tasks_.size() < most_ || stopping_; });
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }

  void shutdown() override {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_ && threads_.empty()) return;
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !tasks_.empty() || stopping_; });
        // The queued connections are still served on the way out, so that each is closed.
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      room_.notify_one();
      task();
    }
  }

  size_t most_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// A socket read and written until one deadline, and each wait no longer than the timeouts.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(int sock, std::chrono::milliseconds timeout) : sock_(sock), timeout_(timeout) {}

  void Until(Clock::time_point deadline) { deadline_ = deadline; }
  bool buffered() const { return at_ < buffer_.size(); }

  bool is_readable() const override { return buffered() || Wait(POLLIN); }
  // Readable before the deadline, however long each wait may be: a connection accepted on a
  // busy machine may bring its request later than one read's timeout.
  bool ReadableByDeadline() const {
    if (buffered()) return true;
    bool timed_out = false;
    while (!Wait(POLLIN, &timed_out)) {
      if (!timed_out) return false;
    }
    return true;
  }
  bool is_writable() const override { return Wait(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    if (!buffered()) {
      if (!Wait(POLLIN)) return -1;
      buffer_.resize(kBufferBytes);
      ssize_t got;
      do {
        got = recv(sock_, buffer_.data(), buffer_.size(), 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      buffer_.resize(static_cast<size_t>(got));
      at_ = 0;
    }
    const size_t taken = std::min(size, buffer_.size() - at_);
    std::memcpy(ptr, buffer_.data() + at_, taken);
    at_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!Wait(POLLOUT)) return -1;
    ssize_t sent;
    do {
      sent = send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(getsockname, ip, port);
  }
  int socket() const override { return sock_; }

  // Waits for `events` until the deadline, and no longer than the timeout; `timed_out` tells
  // a timeout before the deadline.
  bool Wait(short events, bool* timed_out = nullptr) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{sock_, events, 0};
    int ready;
    do {
      ready = poll(&fd, 1, static_cast<int>(std::min(left, timeout_).count()));
    } while (ready < 0 && errno == EINTR);
    if (timed_out != nullptr) *timed_out = ready == 0 && timeout_ < left;
    return ready > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
  }

 private:
  static constexpr size_t kBufferBytes = 16384;

  template <class Call>
  void Address(Call call, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (call(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      port = ntohs(in6->sin6_port);
    }
    ip = text;
  }

  int sock_;
  std::chrono::milliseconds timeout_;
  Clock::time_point deadline_ = Clock::now();
  std::vector<char> buffer_;
  size_t at_ = 0;
};

// The stream of the request this thread serves, for the answer's own deadline.
thread_local DeadlineStream* t_stream = nullptr;

// httplib's server with its connections on the board's stream.
class DeadlineServer final : public httplib::Server {
 public:
  explicit DeadlineServer(std::chrono::milliseconds deadline) : deadline_(deadline) {
    // The deadline bounds the sender; the board's own time (a replay waiting for its turn) is
    // not the sender's, so the answer gets a deadline of its own once it is ready.
    set_post_routing_handler([this](const httplib::Request&, httplib::Response&) {
      if (t_stream != nullptr) t_stream->Until(Clock::now() + deadline_);
    });
  }

  // The library listens with a backlog of 5: a burst of clients on a busy machine overflows it,
  // and connections that overflow it may be reset. Listening again deepens it.
  void DeepenBacklog() { ::listen(svr_sock_, kBacklog); }

 private:
  static constexpr int kBacklog = 1024;
  static constexpr int kRequestsAConnection = 100;
  static constexpr std::chrono::milliseconds kTimeout{5'000};
  static constexpr std::chrono::milliseconds kKeepAlive{5'000};
  static constexpr std::chrono::milliseconds kLinger{1'000};

  bool process_and_close_socket(int sock) override {
    DeadlineStream stream(sock, kTimeout);
    t_stream = &stream;
    bool served = false;
    for (int count = kRequestsAConnection; count > 0 && svr_sock_ != INVALID_SOCKET; --count) {
      // The first request may take its whole deadline to begin; the next ones, the keep-alive.
      stream.Until(Clock::now() + (count == kRequestsAConnection ? deadline_ : kKeepAlive));
      if (!stream.ReadableByDeadline()) break;
      stream.Until(Clock::now() + deadline_);
      bool closed = false;
      served = process_request(stream, count == 1, closed, nullptr);
      if (!served || closed) break;
    }
    // A refusal may leave some of the body unread, and closing on unread bytes resets the
    // connection, which may lose the answer on its way: what is still coming is read and
    // dropped for a moment first.
    ::shutdown(sock, SHUT_WR);
    stream.Until(Clock::now() + kLinger);
    char dropped[4096];
    while (stream.Wait(POLLIN) && recv(sock, dropped, sizeof dropped, 0) > 0) {
    }
    ::close(sock);
    t_stream = nullptr;
    return served;
  }

  std::chrono::milliseconds deadline_;
};

// The bytes of the bodies being read, all connections together: each thread may read a body of
// 8 MB, and without a budget many senders at once would hold that many times over.
class BodyBudget {
 public:
  explicit BodyBudget(size_t most) : most_(most) {}

  // A request's share of the budget, given back when it ends.
  class Share {
   public:
    explicit Share(BodyBudget& budget) : budget_(budget) {}
    ~Share() { budget_.used_ -= taken_; }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    bool Take(size_t bytes) const {
      if (budget_.used_.fetch_add(bytes) + bytes > budget_.most_) {
        budget_.used_ -= bytes;
        return false;
      }
      taken_ += bytes;
      return true;
    }

   private:
    BodyBudget& budget_;
    mutable size_t taken_ = 0;
  };

 private:
  size_t most_;
  std::atomic<size_t> used_ = 0;
};

// Tasks on threads of their own, a future for each result.
class ReplayPool {
 public:
  explicit ReplayPool(size_t threads) : pool_(threads, SIZE_MAX) {}
  template <class Task>
  auto Run(Task task) {
    auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
    auto future = packaged->get_future();
    pool_.enqueue([packaged] { (*packaged)(); });
    return future.get();
  }

 private:
  BoundedPool pool_;
};

// The shortest digits that read back as the value, as the harness's state log writes them.
std::string Number(double value) { return ShortestText(value); }

std::string Money(double value) { return FixedText(value, 2); }

constexpr const char* kJson = "application/json; charset=utf-8";

void Refuse(httplib::Response& res, int status, const std::string& code, const std::string& error) {
  res.status = status;
  res.set_content("{\"error\":" + JsonString(error) + ",\"code\":" + JsonString(code) + "}\n",
                  kJson);
}

std::string GameJson(const KeptGame& game, bool with_date) {
  std::string json = "{\"id\":" + JsonString(game.id);
  if (with_date) json += ",\"date\":" + JsonString(game.date);
  json += ",\"days\":" + std::to_string(game.days) + ",\"balance\":" + Number(game.balance) +
          ",\"profit\":" + Number(game.profit) + ",\"name\":" + JsonString(game.name);
  if (with_date) json += std::string(",\"ranked\":") + (game.ranked ? "true" : "false");
  json += ",\"rank\":" + (game.rank ? std::to_string(*game.rank) : std::string("null")) + "}";
  return json;
}

constexpr int kBoardRows = 100;
// Eight bodies of the largest size, some four hundred of a 499-day game's.
constexpr size_t kBodyBudgetBytes = 8 * kMaxBoardRecordingBytes;

}  // namespace

size_t BoardSettings::Replays() const {
  return replay_threads > 0 ? static_cast<size_t>(replay_threads)
                            : std::max<size_t>(1, std::thread::hardware_concurrency());
}

class BoardServer::Impl {
 public:
  Impl(Store& store, BoardSettings settings)
      : store_(store),
        settings_(std::move(settings)),
        limiter_(settings_.rate_per_minute),
        replays_(settings_.Replays()),
        server_(settings_.deadline) {
    const size_t threads =
        settings_.connection_threads > 0
            ? static_cast<size_t>(settings_.connection_threads)
            : std::max<size_t>(8, size_t{4} * std::thread::hardware_concurrency());
    const size_t queue = settings_.connection_queue;
    server_.new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
    // A length over the limit is refused before its body is read; a chunked body is counted
    // as it comes (Post below).
    server_.set_payload_max_length(kMaxBoardRecordingBytes);
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          if (res.status == 413) {
            Refuse(res, 413, "too-large", "the recording is larger than 8 MB");
          } else {
            Refuse(res, res.status, "http", "HTTP status " + std::to_string(res.status));
          }
          return httplib::Server::HandlerResponse::Handled;
        }));
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
          std::string why = "the board failed";
          try {
            std::rethrow_exception(std::move(error));
          } catch (const std::exception& e) {
            std::fprintf(stderr, "kotir-board: %s\n", e.what());
          } catch (...) {
          }
          Refuse(res, 503, "store", why);
        });
    server_.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    if (!settings_.site_dir.empty()) {
      server_.set_mount_point("/", settings_.site_dir);
      // What httplib does not know it would call text: the manifest must be JSON for the
      // browser to install the page, and a picture is no text.
      server_.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
      server_.set_file_extension_and_mimetype_mapping("PCX", "application/octet-stream");
      server_.set_file_extension_and_mimetype_mapping("pcx", "application/octet-stream");
      server_.set_file_extension_and_mimetype_mapping("rec", "text/plain; charset=utf-8");
    }

    server_.Post("/api/games",
                 [this](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) { Submit(req, res, reader); });
    server_.Get(R"(/api/days/([^/]*))",
                [this](const httplib::Request& req, httplib::Response& res) { DayJson(req, res); });
    server_.Get(R"(/days/([^/]*))",
                [this](const httplib::Request& req, httplib::Response& res) { DayPage(req, res); });
    server_.Get(R"(/api/games/([0-9a-f]{16})\.rec)",
                [this](const httplib::Request& req, httplib::Response& res) { Game(req, res); });
    server_.Get("/api/board", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          std::string("{\"board\":\"kotir-board\",\"version\":") + JsonString(kVersion) + "}\n",
          kJson);
    });
  }

  bool Bind(std::string& error) {
    if (settings_.port == 0) {
      port_ = server_.bind_to_any_port(settings_.listen);
    } else if (server_.bind_to_port(settings_.listen, settings_.port)) {
      port_ = settings_.port;
    }
    if (port_ <= 0) {
      error = "cannot listen on " + settings_.listen + " port " + std::to_string(settings_.port);
      return false;
    }
    server_.DeepenBacklog();
    return true;
  }
  int port() const { return port_; }
  void Serve() { server_.listen_after_bind(); }
  void Stop() { server_.stop(); }

 private:
  // The sender: the connection's address, or, from a proxy the board is told of, the last
  // address that proxy added to X-Forwarded-For.
  std::string Sender(const httplib::Request& req) const {
    for (const std::string& proxy : settings_.trusted_proxies) {
      if (proxy != req.remote_addr || !req.has_header("X-Forwarded-For")) continue;
      const std::string chain = req.get_header_value("X-Forwarded-For");
      const size_t comma = chain.rfind(',');
      std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
      const size_t begin = last.find_first_not_of(" \t");
      const size_t end = last.find_last_not_of(" \t");
      if (begin != std::string::npos) return last.substr(begin, end - begin + 1);
    }
    return req.remote_addr;
  }

  CivilDate Today() const { return settings_.today ? *settings_.today : LocalDate(); }

  void Submit(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader) {
    // A refusal before the body is read leaves the rest of it unread: the connection ends.
    res.set_header("Connection", "close");
    if (!limiter_.Allow(Sender(req), Clock::now())) {
      return Refuse(res, 429, "rate", "too many games sent from this address; try in a minute");
    }
    const std::string name = req.get_param_value("name");
    if (const std::string why = NameRefusal(name); !why.empty()) {
      return Refuse(res, 400, "name", why);
    }
    std::string body;
    bool too_large = false, busy = false;
    const BodyBudget::Share share(bodies_);
    const bool read = reader([&](const char* data, size_t length) {
      if (length > kMaxBoardRecordingBytes - body.size()) return too_large = true, false;
      if (!share.Take(length)) return busy = true, false;
      body.append(data, length);
      return true;
    });
    if (busy) {
      return Refuse(res, 503, "busy", "the board is reading too many games at once; try again");
    }
    // httplib counts a chunked body against its payload limit too, and says so in the status.
    if (too_large || (!read && res.status == 413)) {
      return Refuse(res, 413, "too-large", "the recording is larger than 8 MB");
    }
    if (!read) return Refuse(res, 400, "damaged", "the body could not be read whole");
    res.headers.erase("Connection");

    const CivilDate today = Today();
    const GameVerdict verdict = replays_.Run([&] { return JudgeRecording(body, today); });
    if (!verdict.code.empty()) return Refuse(res, verdict.status, verdict.code, verdict.error);

    NewGame game;
    game.hash = Sha256Hex(body);
    game.id = game.hash.substr(0, 16);
    game.date = FormatIsoDate(verdict.date);
    game.name = name;
    game.days = verdict.result.days_played;
    game.balance = verdict.result.balance;
    game.profit = verdict.result.profit;
    game.recording = std::move(body);
    KeptGame kept;
    if (store_.Keep(game, kept) == KeepOutcome::Copy) {
      return Refuse(res, 409, "copy", "this recording is already on the board");
    }
    res.status = 201;
    res.set_header("Location", "/api/games/" + kept.id + ".rec");
    res.set_content(GameJson(kept, true) + "\n", kJson);
  }

  // The date of a request's path, or a refusal.
  static std::optional<std::string> PathDate(const httplib::Request& req, httplib::Response& res) {
    CivilDate date;
    if (!ParseIsoDate(req.matches[1].str(), date)) {
      Refuse(res, 400, "date", "a date is YYYY-MM-DD");
      return std::nullopt;
    }
    return FormatIsoDate(date);
  }

  void DayJson(const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> date = PathDate(req, res);
    if (!date) return;
    std::string json = "{\"date\":" + JsonString(*date) + ",\"games\":[";
    bool first = true;
    for (const KeptGame& game : store_.Day(*date, kBoardRows)) {
      if (!first) json += ",";
      first = false;
      json += GameJson(game, false);
    }
    // A day's board changes with every game sent.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(json + "]}\n", kJson);
  }

  void DayPage(const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> date = PathDate(req, res);
    if (!date) return;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>КОТИРОВАЛЬЩИК: " +
        *date +
        "</title>\n"
        "<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
        "td,th{padding:.2em .6em;text-align:right}td.name{text-align:left}</style>\n"
        "</head>\n<body>\n<h1>КОТИРОВАЛЬЩИК: " +
        *date + "</h1>\n";
    const std::vector<KeptGame> games = store_.Day(*date, kBoardRows);
    if (games.empty()) {
      html += "<p>No games yet. / Партий пока нет.</p>\n";
    } else {
      html +=
          "<table>\n<tr><th>#</th><th>Name / Имя</th><th>Days / Дни</th>"
          "<th>Cash or debt / Остаток</th><th>Profit / Прибыль</th><th></th></tr>\n";
      for (const KeptGame& game : games) {
        // A name is isolated (bdi), so that its right-to-left marks turn nothing around it.
        html += "<tr><td>" + std::to_string(game.rank.value_or(0)) +
                "</td><td class=\"name\"><bdi>" + HtmlText(game.name) + "</bdi></td><td>" +
                std::to_string(game.days) + "</td><td>" + Money(game.balance) + "</td><td>" +
                Money(game.profit) + "</td><td><a href=\"/?play=/api/games/" + HtmlText(game.id) +
                ".rec\">▶</a></td></tr>\n";
      }
      html += "</table>\n";
    }
    html += "</body>\n</html>\n";
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(html, "text/html; charset=utf-8");
  }

  void Game(const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> recording = store_.Recording(req.matches[1].str());
    if (!recording) return Refuse(res, 404, "missing", "no such game");
    // A kept recording never changes: its id is its hash's.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(*recording, "text/plain; charset=utf-8");
  }

  Store& store_;
  BoardSettings settings_;
  RateLimiter limiter_;
  BodyBudget bodies_{kBodyBudgetBytes};
  ReplayPool replays_;
  DeadlineServer server_;
  int port_ = 0;
};

BoardServer::BoardServer(Store& store, BoardSettings settings)
    : impl_(std::make_unique<Impl>(store, std::move(settings))) {}
BoardServer::~BoardServer() = default;
bool BoardServer::Bind(std::string& error) { return impl_->Bind(error); }
int BoardServer::port() const { return impl_->port(); }
void BoardServer::Serve() { impl_->Serve(); }
void BoardServer::Stop() { impl_->Stop(); }

}  // namespace kotir
