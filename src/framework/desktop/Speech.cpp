#include "Speech.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "Audio.h"
#include "Executable.h"
#include "Media.h"
#include "SpeechWire.h"

extern char** environ;

namespace fw::desktop {

namespace wire = speechwire;

namespace {

// The worker beside this executable; empty when this executable cannot be
// found.
std::string besideThisProgram(const char* name) {
  const std::filesystem::path exe = thisExecutable();
  return exe.empty() ? std::string() : (exe.parent_path() / name).string();
}

// Why the worker ended, from its wait status.
std::string endOf(int status) {
  if (status < 0) return "the speech worker ended";
  if (WIFSIGNALED(status))
    return std::string("the speech worker crashed (") + strsignal(WTERMSIG(status)) + ")";
  switch (WEXITSTATUS(status)) {
    case wire::kExitNoSpeechData: return "no speech data";
    case wire::kExitNoVoice: return "no en-us voice";
    case wire::kExitBadRequest: return "the speech worker did not understand a request";
    default: return "the speech worker ended (status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
}

// A reply is read in pieces of this size, a few in one turn of the event
// loop, so that a long one never holds the loop for long.
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr int kPiecesPerTurn = 2;
// At most this much room is set aside before a reply's samples arrive.
constexpr std::size_t kMaxReserve = 16u << 20;
// The buffer of a reply up to this size is kept for the next one.
constexpr std::size_t kKeptBuffer = 8u << 20;

}  // namespace

Speech::Speech(Audio& audio, std::string worker)
    : audio_(audio),
      workerPath_(worker.empty() ? besideThisProgram("memgame-speech") : std::move(worker)),
      context_(std::make_unique<QObject>()) {
  audio_.onSpeechDone = [this] {
    sounding_.clear();
    next();
  };
  deadline_ = new QTimer(context_.get());
  deadline_->setSingleShot(true);
  deadline_->setTimerType(Qt::PreciseTimer);  // never before the time it says
  QObject::connect(deadline_, &QTimer::timeout, [this] {
    // A loop held up elsewhere may have let the answer wait unread: what is
    // there already is read, and counts when it brings the header or the
    // whole reply, which fix the next deadline.
    const std::uint64_t armed = armings_;
    for (int turns = 0; turns < 16 && state_ == State::Running && armings_ == armed; ++turns) {
      const std::uint64_t before = received_;
      receive();
      if (received_ == before) break;
    }
    if (state_ != State::Running || armings_ != armed || pending_.empty()) return;
    const std::string within = " within " + std::to_string(deadline_->interval()) + " ms";
    fail(headRead_ > 0 ? "the speech worker did not finish its answer" + within
                       : "the speech worker gave no answer" + within);
  });
}

Speech::~Speech() {
  audio_.onSpeechDone = nullptr;
  // Closing the conversation ends the worker; one still busy is killed.
  stopWorker(100);
  context_.reset();
}

bool Speech::start() {
  if (state_ != State::NotStarted) return state_ == State::Running;
  // Only by an absolute path: a bare or relative one would be looked up in
  // the current folder.
  if (workerPath_.empty()) {
    fail("this program cannot find its own executable, beside which the speech worker lives");
    return false;
  }
  if (!std::filesystem::path(workerPath_).is_absolute()) {
    fail("the speech worker's path is not absolute: " + workerPath_);
    return false;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail(std::string("no socket for the speech worker: ") + std::strerror(errno));
    return false;
  }
  // What the speech library writes on its standard error is kept, and told
  // in the one line that says speech is off.
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    fail(std::string("no pipe for the speech worker: ") + std::strerror(error));
    return false;
  }
  // The worker's standard input and output are its end of the socket; it
  // inherits nothing else of the game's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  // A worker whose reader has gone should end when it writes, whatever the
  // game's own signal settings are.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string parent = std::to_string(getpid());
  char* argv[] = {workerPath_.data(), parent.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn rather than fork: the game has threads of its own (Qt's,
  // SDL's), and a forked copy of them may hold their locks.
  const int error = posix_spawn(&pid, workerPath_.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  ::close(errors[1]);
  if (error != 0) {
    ::close(ends[0]);
    ::close(errors[0]);
    fail("cannot start " + workerPath_ + ": " + std::strerror(error));
    return false;
  }
  pid_ = pid;
  fd_ = ends[0];
  errFd_ = errors[0];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  fcntl(errFd_, F_SETFL, fcntl(errFd_, F_GETFL) | O_NONBLOCK);
  said_ = new QSocketNotifier(qintptr(errFd_), QSocketNotifier::Read, context_.get());
  QObject::connect(said_, &QSocketNotifier::activated, [this] { listen(); });
  readable_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, context_.get());
  QObject::connect(readable_, &QSocketNotifier::activated, [this] { receive(); });
  writable_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, context_.get());
  writable_->setEnabled(false);
  QObject::connect(writable_, &QSocketNotifier::activated, [this] { flush(); });
  state_ = State::Running;
  return true;
}

void Speech::say(const std::string& text, bool interrupt) {
  if (interrupt) {
    queue_.clear();
    for (Request& request : pending_) request.wanted = false;
    audio_.stopSpeech();
    sounding_.clear();
  }
  if (!audio_.open() || !start()) return;
  queue_.push_back(text);
  next();
}

bool Speech::synthesising() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const Request& r) { return r.wanted; });
}

bool Speech::busy() const { return !queue_.empty() || !sounding_.empty() || synthesising(); }

void Speech::next() {
  if (state_ != State::Running || audio_.speaking()) return;
  if (synthesising()) return;
  // The worker speaks in the mixer's own format.
  audio_.outputFormat(outRate_, outChannels_);
  const std::size_t longest = wire::maxText(std::uint32_t(outRate_), std::uint32_t(outChannels_));
  // Texts that give nothing to say are passed over.
  while (!queue_.empty()) {
    std::string text = std::move(queue_.front());
    queue_.pop_front();
    if (text.empty()) continue;
    if (text.size() > longest) {
      std::fprintf(stderr, "memgame: a text of %zu bytes is too long to be spoken\n", text.size());
      continue;
    }
    send(text);
    return;
  }
}

void Speech::send(const std::string& text) {
  wire::RequestHeader header;
  header.id = nextId_++;
  header.rate = std::uint32_t(outRate_);
  header.channels = std::uint32_t(outChannels_);
  header.length = std::uint32_t(text.size());
  outbox_.append(reinterpret_cast<const char*>(&header), sizeof header);
  outbox_.append(text);
  pending_.push_back(Request{header.id, text, outRate_, outChannels_, true});
  if (pending_.size() == 1) armDeadline();  // the one answered next
  flush();
}

void Speech::flush() {
  while (state_ == State::Running && !outbox_.empty()) {
    // MSG_NOSIGNAL: a worker that has gone must not take the game with it.
    const ssize_t n = ::send(fd_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writable_->setEnabled(true);
      return;
    }
    if (n <= 0) {
      fail(endOf(stopWorker(50)));
      return;
    }
    outbox_.erase(0, std::size_t(n));
  }
  if (writable_) writable_->setEnabled(false);
}

void Speech::receive() {
  piece_.resize(kReadPiece);
  for (int pieces = 0; state_ == State::Running && pieces < kPiecesPerTurn; ++pieces) {
    const ssize_t n = ::recv(fd_, piece_.data(), piece_.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The worker has ended, or its end of the socket is broken.
      fail(endOf(stopWorker(50)));
      return;
    }
    received_ += std::uint64_t(n);
    std::size_t at = 0;
    while (at < std::size_t(n) && state_ == State::Running) {
      if (pending_.empty()) {
        fail("the speech worker answered what was not asked");
        return;
      }
      if (headRead_ < sizeof head_) {
        const std::size_t take = std::min(sizeof head_ - headRead_, std::size_t(n) - at);
        std::memcpy(head_ + headRead_, piece_.data() + at, take);
        headRead_ += take;
        at += take;
        if (headRead_ < sizeof head_ || !beginReply()) break;
      }
      const auto take = std::size_t(std::min<std::uint64_t>(samplesLeft_, std::size_t(n) - at));
      if (pending_.front().wanted) wav_.insert(wav_.end(), piece_.data() + at, piece_.data() + at + take);
      samplesLeft_ -= take;
      at += take;
      if (samplesLeft_ == 0) endReply();
    }
  }
}

void Speech::armDeadline() {
  // The oldest request is the one answered next: from now its header is due
  // within a time set by its text's length, which what comes meanwhile
  // does not stretch.
  ++armings_;
  if (pending_.empty()) return deadline_->stop();
  deadline_->start(wire::headerDeadlineMs(deadlineMs_, pending_.front().text.size()));
}

bool Speech::beginReply() {
  static_assert(sizeof head_ == sizeof(wire::ReplyHeader));
  wire::ReplyHeader header;
  std::memcpy(&header, head_, sizeof header);
  const Request& request = pending_.front();
  const std::uint64_t bytes = std::uint64_t(header.frames) * header.channels * 2;
  if (header.magic != wire::kReplyMagic || header.id != request.id || header.rate != std::uint32_t(request.rate) ||
      header.channels != std::uint32_t(request.channels) ||
      header.frames > wire::maxFrames(header.rate, request.text.size()) || bytes > wire::kMaxReplyBytes) {
    fail("the speech worker sent a damaged reply");
    return false;
  }
  samplesLeft_ = bytes;
  // The samples it announces are due within a time set by their size.
  ++armings_;
  deadline_->start(wire::samplesDeadlineMs(deadlineMs_, bytes));
  wav_.clear();
  if (request.wanted) {
    const auto wavHead = fw::wavHeader(std::uint32_t(bytes), request.rate, request.channels);
    // Room for what is announced, within reason: the pages are touched as
    // the samples come, not all at once.
    wav_.reserve(fw::kWavHeaderBytes + std::size_t(std::min<std::uint64_t>(bytes, kMaxReserve)));
    wav_.insert(wav_.end(), wavHead.begin(), wavHead.end());
  }
  return true;
}

void Speech::endReply() {
  Request request = std::move(pending_.front());
  pending_.pop_front();
  headRead_ = 0;
  armDeadline();
  const bool play = request.wanted && wav_.size() > fw::kWavHeaderBytes;
  if (play) audio_.playSpeech(wav_);
  // The buffer is kept for the next reply, whose samples then land on pages
  // already in memory; an unusually long one is let go.
  wav_.clear();
  if (wav_.capacity() > kKeptBuffer) wav_.shrink_to_fit();
  if (play && audio_.speaking()) {
    sounding_ = std::move(request.text);
    return;
  }
  // Discarded, nothing to say, or not playable: on to the next text.
  next();
}

void Speech::listen() {
  char piece[4096];
  for (;;) {
    const ssize_t n = ::read(errFd_, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // At its end the pipe stays readable: nothing more to hear.
      if (n == 0 && said_) said_->setEnabled(false);
      return;
    }
    workerSaid_.append(piece, std::size_t(n));
    // Its last words are what tell why it failed.
    if (workerSaid_.size() > 2048) workerSaid_.erase(0, workerSaid_.size() - 1024);
  }
}

void Speech::fail(const std::string& why) {
  if (state_ == State::Off) return;
  state_ = State::Off;
  stopWorker(0);
  queue_.clear();
  pending_.clear();
  outbox_.clear();
  wav_.clear();
  deadline_->stop();
  // The worker's last line, if it wrote any, says more about why.
  std::string said = workerSaid_;
  while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
  if (const auto end = said.find_last_of('\n'); end != std::string::npos) said.erase(0, end + 1);
  if (said.size() > 200) said.resize(200);
  const std::string tail = said.empty() ? std::string() : " (it said: " + said + ")";
  std::fprintf(stderr, "memgame: speech is off for the rest of this run: %s%s\n", why.c_str(), tail.c_str());
}

int Speech::stopWorker(int graceMs) {
  // Inside their own signal the notifiers may not be deleted at once.
  for (QSocketNotifier** notifier : {&readable_, &writable_, &said_}) {
    if (!*notifier) continue;
    (*notifier)->setEnabled(false);
    (*notifier)->deleteLater();
    *notifier = nullptr;
  }
  if (fd_ >= 0) ::close(fd_);  // the worker reads the end of its input
  fd_ = -1;
  const int status = reap(graceMs);
  if (errFd_ >= 0) {
    listen();
    ::close(errFd_);
  }
  errFd_ = -1;
  return status;
}

int Speech::reap(int graceMs) {
  if (pid_ <= 0) return -1;
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {  // not ours to reap any more
      status = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pid_ = 0;
  return status;
}

}  // namespace fw::desktop
