// Signal handlers that only note, and the pump's action on them.
#include "platform/host/core/signals.h"

#include <csignal>

#include "platform/host/core/machine_stop.h"

namespace {

volatile sig_atomic_t HangupNoted = 0;
volatile sig_atomic_t InterruptNoted = 0;
volatile sig_atomic_t TerminateNoted = 0;
// Any of the three: the pump's every look is at this one.
volatile sig_atomic_t AnyNoted = 0;
bool StdioHangup = false;
bool (*LinesEnded)() = nullptr;
// A SIGHUP taken as the stdio line's lost carrier.
volatile sig_atomic_t HangupSeen = 0;

void Note(int signalNumber) {
  if (signalNumber == SIGHUP) HangupNoted = 1;
  if (signalNumber == SIGINT) InterruptNoted = 1;
  if (signalNumber == SIGTERM) TerminateNoted = 1;
  AnyNoted = 1;
}

void Catch(int signalNumber) {
  struct sigaction action = {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a poll() in the idle pump returns at once to act on it.
  action.sa_flags = 0;
  sigaction(signalNumber, &action, nullptr);
}

void Ignore(int signalNumber) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Catch(SIGHUP);
  Catch(SIGINT);
  Catch(SIGTERM);
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
}

void SetStdioHangup(bool stdioLine) {
  StdioHangup = stdioLine;
}

void NoteHangupSignal() {
  HangupSeen = 1;
}
void ClearHangupSignal() {
  HangupSeen = 0;
}
bool HangupSignalSeen() {
  return HangupSeen != 0;
}

void SetLinesEndedTest(bool (*linesEnded)()) {
  LinesEnded = linesEnded;
}

void ActOnNotedSignals() {
  if (!AnyNoted) return;
  // Cleared before the flags are read: a signal that comes while they are
  // acted on sets it again.
  AnyNoted = 0;
  if (HangupNoted) {
    HangupNoted = 0;
    if (StdioHangup) {
      NoteHangupSignal();
    } else if (LinesEnded && LinesEnded()) {
      // A hang-up after the caller's lines had already ended is that same
      // end seen again (a BBS's pty sends one when the door's caller is
      // gone): the door is on its way out, and its own reason stands.
    } else {
      RequestMachineStop("", SignalExitBase + SIGHUP);
    }
  }
  if (TerminateNoted) {
    TerminateNoted = 0;
    RequestMachineStop("", SignalExitBase + SIGTERM);
  }
  if (InterruptNoted) {
    InterruptNoted = 0;
    RequestMachineStop("", SignalExitBase + SIGINT);
  }
}
