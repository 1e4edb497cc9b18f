#pragma once
// A modem on the far side of a pty: reads the wire at the line's rate (ten
// bits a character), never faster, and notes when each byte came; answers
// the escape 01h 01h 01h with "0". Put off by a busy machine, it catches up
// by at most 50 ms' worth of bytes, as the wire would have carried them
// meanwhile. Its own thread reads; the others ask under its lock.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ModemOnTheWire {
  // hangUpOnAth: the modem closes the pty's master on "ATH\r", as a modem
  // drops the line (it then owns master).
  ModemOnTheWire(int master, int baud, bool hangUpOnAth = false);
  ~ModemOnTheWire();
  ModemOnTheWire(const ModemOnTheWire&) = delete;
  ModemOnTheWire& operator=(const ModemOnTheWire&) = delete;

  std::string Text();
  bool HeardAth();
  // Seconds of silence on the wire before the escape's first byte; -1 when
  // no escape came.
  double SilenceBeforeEscape();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  int Master;
  const double BytesPerSecond;
  const bool HangUpOnAth;
  std::atomic<bool> Stop{false};
  std::mutex Lock;
  std::string Heard;
  std::vector<Clock::time_point> When;
  std::thread Thread;
};
