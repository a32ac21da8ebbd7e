// SPDX-License-Identifier: GPL-2.0-or-later
// A playback stream on a PulseAudio server (PipeWire's included), spoken
// to with libpulse on the player's own thread: its messages are taken
// whenever the player wakes, so that it wakes only when it has something
// to do. What the
// server has not yet played can be written again, so a key is heard at
// once however much is kept ready. The stream plays silence from the
// moment it is open, so that the first sound is not lost to the server's
// start of a stream; the owner's bytes are counted from 0 at the first it
// gives, and it maps them onto its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

namespace dmp {

struct PulseLibrary;

class PulseOutput {
 public:
  // Where the stream's next bytes come from: up to `max` of them into `out`,
  // answering how many.
  using Take = std::function<size_t(uint8_t* out, size_t max)>;

  ~PulseOutput() { Close(); }
  // Begins to load libpulse, connect to the server and open a stream on
  // it, on a thread of its own while the player reads the module, which
  // then keeps the stream playing silence. Open says how it went.
  void Connect(int rate, bool eight_bit);
  // Waits for the stream, and takes it over from the thread: what is taken
  // from now on is heard `margin` bytes after the silence being played.
  // False with the reason when there is no server or it refuses the stream.
  bool Open(Take take, size_t margin, std::string& why);
  // True once Open would not wait.
  bool Settled() const { return settled_.load(std::memory_order_acquire); }
  // Takes the server's messages, and gives it what it asked for. The
  // server holds enough for kRefillMs and more.
  void Kick();
  static constexpr int kRefillMs = 100;
  // The most the server holds that the listener has not heard.
  static constexpr int kHeldMs = 500;
  // The stream's byte that is being heard now.
  uint64_t Heard();
  // The first byte the server has not yet played out of its queue, asked
  // of it now, and `margin` bytes on: a byte from there on can be written
  // again and is heard as written.
  uint64_t Replaceable(size_t margin);
  // The next bytes taken go to the stream at `at` (before what was sent),
  // over what was there. What lies beyond them stays until written over.
  void RewriteFrom(uint64_t at);
  void Pause(bool on);
  // Once everything taken has been sent: true when the server has played
  // it all. What lies beyond the last bytes sent is made silence first.
  bool Drained();
  bool Lost() const { return lost_; }
  void Close();
  // Leaves the connection to the end of the process.
  void Abandon();

 private:
  static void OnContextState(pa_context* c, void* self);
  static void OnStreamState(pa_stream* s, void* self);
  // Up to `want` bytes of the source to the server; true when any went.
  bool Feed(size_t want);
  // Writes `n` bytes where the next belong; false when libpulse refuses.
  bool Send(const void* data, size_t n);
  int64_t NextWrite() const { return rewrite_ >= 0 ? rewrite_ : next_; }
  uint8_t Silence() const { return frame_ == 2 ? 0x80 : 0; }  // a byte of it
  // Replaceable in the stream's own bytes.
  int64_t ReplaceableAt(size_t margin);
  // Takes messages until `done` or the time is up.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms);
  void Iterate();  // the messages that are there, without waiting
  void Opening();  // the connecting thread
  void PlaySilence();  // the same thread, once the stream is open
  void Join();

  const PulseLibrary* pa_ = nullptr;  // loaded by the connecting thread
  pa_mainloop* loop_ = nullptr;
  std::atomic<pa_mainloop*> wake_loop_{nullptr};  // loop_, for Join to wake
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Take take_;
  size_t frame_ = 4;
  int64_t origin_ = 0;   // the stream's byte where the owner's first went
  int64_t next_ = 0;     // where the next bytes go in the stream
  int64_t high_ = 0;     // the end of everything ever written
  int64_t rewrite_ = -1;  // set: the next write seeks there first
  size_t lead_ = 0;       // silence the first write gives again before origin_
  bool draining_ = false;
  bool drained_ = false;
  bool lost_ = false;
  int rate_ = 0;
  std::thread opener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> settled_{false};
  bool opened_ = false;
  std::string why_;
};

}  // namespace dmp
