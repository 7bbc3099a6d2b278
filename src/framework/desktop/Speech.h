// Speech: a worker process of the game's own (memgame-speech) synthesises
// each text; its samples come back through a socket that the event loop
// watches, and play on the mixer's speech channel. Texts spoken while one is
// being synthesised or is sounding wait their turn; an interrupting text drops
// them, stops the one sounding and discards the one being synthesised.
//
// The event loop never waits for the worker. A worker that cannot start,
// ends, sends what is not a reply, or gives no answer within the deadline is
// killed and reaped, and speech is off for the rest of the run with one line
// on stderr; nothing else changes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class QObject;
class QSocketNotifier;
class QTimer;

namespace fw::desktop {

class Audio;

class Speech {
 public:
  // worker: the worker program, by its absolute path; empty: memgame-speech
  // beside this executable. Any other path turns speech off when it starts.
  explicit Speech(Audio& audio, std::string worker = {});
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Starts the worker on first call; true while speech is on.
  bool start();
  void say(const std::string& text, bool interrupt);
  // Texts waiting behind the one being synthesised or sounding.
  std::size_t queued() const { return queue_.size(); }
  // True while a text waits, is being synthesised or sounds.
  bool busy() const;
  // The text on the speech channel, empty when none.
  const std::string& sounding() const { return sounding_; }
  // True once the worker has failed.
  bool off() const { return state_ == State::Off; }
  // The worker's process ID, 0 when none runs.
  pid_t workerPid() const { return pid_ > 0 ? pid_ : 0; }
  // How long the worker may leave a request of a short text unanswered
  // before it counts as hung; a longer text gets 10 ms more a byte, and once
  // the reply's header is in, its samples are due within this and 1 ms more
  // for each 4 KiB announced. Neither deadline grows as bytes trickle in.
  void setDeadline(int milliseconds) { deadlineMs_ = milliseconds; }

 private:
  enum class State { NotStarted, Running, Off };
  struct Request {
    std::uint32_t id = 0;
    std::string text;
    int rate = 0;  // the format asked for
    int channels = 0;
    bool wanted = true;  // false once an interrupting text dropped it
  };

  // True while a text that is still wanted is with the worker.
  bool synthesising() const;
  void next();
  void send(const std::string& text);
  void flush();
  void receive();
  void armDeadline();
  bool beginReply();
  void endReply();
  void listen();
  void fail(const std::string& why);
  // Ends the conversation and reaps the worker, killing it when it has not
  // ended within graceMs; its wait status, -1 when unknown.
  int stopWorker(int graceMs);
  int reap(int graceMs);

  Audio& audio_;
  std::string workerPath_;
  int deadlineMs_ = 5000;
  State state_ = State::NotStarted;
  pid_t pid_ = 0;
  int fd_ = -1;
  int errFd_ = -1;
  std::string workerSaid_;
  // Owns the notifiers and the deadline timer.
  std::unique_ptr<QObject> context_;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QSocketNotifier* said_ = nullptr;  // the worker's standard error
  QTimer* deadline_ = nullptr;
  std::uint64_t armings_ = 0;  // how often the deadline has been set

  std::deque<std::string> queue_;
  std::deque<Request> pending_;  // sent, in the order their replies come
  std::uint32_t nextId_ = 1;
  std::string outbox_;           // request bytes the socket did not take yet
  // The reply being read: its header, then its samples, gathered behind a
  // WAV header so that the mixer takes them without another copy.
  std::uint8_t head_[sizeof(std::uint32_t) * 5] = {};
  std::size_t headRead_ = 0;
  std::vector<std::uint8_t> wav_;
  std::vector<std::uint8_t> piece_;  // what one read takes from the socket
  std::uint64_t samplesLeft_ = 0;  // bytes
  std::uint64_t received_ = 0;     // bytes read from the worker in all
  int outRate_ = 44100;
  int outChannels_ = 2;
  std::string sounding_;
};

}  // namespace fw::desktop
