#include "tests/support/modem_on_the_wire.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

ModemOnTheWire::ModemOnTheWire(int master, int baud, bool hangUpOnAth)
    : Master(master), BytesPerSecond(baud / 10.0), HangUpOnAth(hangUpOnAth) {
  Thread = std::thread([this] { Run(); });
}

ModemOnTheWire::~ModemOnTheWire() {
  Stop = true;
  Thread.join();
  if (HangUpOnAth && Master >= 0) close(Master);
}

void ModemOnTheWire::Run() {
  double credit = 1;
  auto last = Clock::now();
  while (!Stop && Master >= 0) {
    auto now = Clock::now();
    credit = std::min(std::max(2.0, BytesPerSecond / 20),
                      credit + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
    last = now;
    pollfd p{Master, POLLIN, 0};
    if (credit < 1 || poll(&p, 1, 1) <= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    char c;
    if (read(Master, &c, 1) != 1) return;
    credit -= 1;
    std::lock_guard<std::mutex> hold(Lock);
    Heard.push_back(c);
    When.push_back(now);
    if (Heard.size() >= 3 && Heard.compare(Heard.size() - 3, 3, "\x01\x01\x01") == 0)
      (void)!write(Master, "0\r", 2);
    if (HangUpOnAth && Heard.size() >= 4 && Heard.compare(Heard.size() - 4, 4, "ATH\r") == 0) {
      close(Master);
      Master = -1;
    }
  }
}

std::string ModemOnTheWire::Text() {
  std::lock_guard<std::mutex> hold(Lock);
  return Heard;
}

bool ModemOnTheWire::HeardAth() {
  return Text().find("ATH\r") != std::string::npos;
}

double ModemOnTheWire::SilenceBeforeEscape() {
  std::lock_guard<std::mutex> hold(Lock);
  size_t at = Heard.find("\x01\x01\x01");
  if (at == std::string::npos || at == 0) return -1;
  return std::chrono::duration<double>(When[at] - When[at - 1]).count();
}
