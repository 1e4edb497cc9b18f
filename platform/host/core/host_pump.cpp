// The host pump: every agent once without blocking; when nothing moved and
// the machine may idle, wait for the agents' descriptors (real clock) or
// move the virtual clock to the nearest deadline, then every agent again.
// A busy machine's pump comes every few dozen checkpoints and mostly finds
// nothing new: while every agent is quiet it pumps none of them.
#include "platform/host/core/host_pump.h"

#include <algorithm>
#include <cerrno>

#include "platform/host/core/machine_stop.h"
#include "platform/host/core/signals.h"
#include "platform/pc/clock.h"

namespace {

std::vector<HostAgent*> Agents;
bool Pumping = false;
bool Waiting = false;
bool ReadsDue = true;
// The clock's millisecond of the last pump that looked for input, and
// whether the machine has waited on the descriptors since.
int64_t LastReadsMs = -1;
bool PolledSinceReads = false;
// An agent removed while the agents are being pumped leaves a gap that is
// closed once the round is over, so the round's indices stay valid.
bool GapsLeft = false;
std::vector<pollfd> PollFds;
// Before this clock time a pump that may not block finds every agent quiet,
// unless work was noted since the last round.
int64_t QuietUntil = HostAgent::NotQuiet;
// The clock time of that round: a clock set back (a test's new clock) is
// no longer the one QuietUntil was worked out on.
int64_t QuietFrom = 0;
bool WorkNoted = false;
std::vector<HostQuietWork> QuietWork;

enum class Round { Everyone, Callers, Sysop };

bool PumpAgents(Round round = Round::Everyone) {
  bool did = false;
  for (size_t i = 0; i < Agents.size(); ++i) {
    HostAgent* agent = Agents[i];
    if (!agent) continue;
    if (round != Round::Everyone && agent->ForTheSysop() != (round == Round::Sysop)) continue;
    if (agent->Pump(Waiting)) did = true;
  }
  return did;
}

// The nearest deadline still ahead of now; -1 for none. A deadline already
// passed belongs to an agent that was just pumped and had nothing to do.
int64_t NearestDeadline(int64_t now) {
  int64_t nearest = -1;
  for (HostAgent* agent : Agents) {
    if (!agent) continue;
    int64_t deadline = agent->NextDeadlineMs();
    if (deadline > now) nearest = EarlierDeadline(nearest, deadline);
  }
  return nearest;
}

// Waits; true when the agents may have something to do now (a descriptor
// is ready, a deadline has come, or a signal broke the wait).
bool Idle(int maxBlockMs) {
  int64_t now = ClockMillis();
  int64_t nearest = NearestDeadline(now);
  int64_t allowance = maxBlockMs;
  if (nearest >= 0) allowance = std::min(allowance, nearest - now);
  if (ClockIsVirtual()) {
    // No real time passes: the clock jumps straight to what is due next,
    // and to each second of the time of day (the door's waits count them).
    allowance = std::min(allowance, ClockMsToNextSecond());
    ClockAdvance(allowance);
    return true;
  }
  // The door's waits count whole seconds of the time of day: the wait ends
  // as the next second begins, so the door sees each one when it comes.
  allowance = std::min(allowance, ClockMsToNextSecond());
  PollFds.clear();
  for (HostAgent* agent : Agents) {
    if (agent) agent->AddPollFds(PollFds);
  }
  // EINTR is a signal noted for the pump: it is acted on below.
  int ready = poll(PollFds.data(), PollFds.size(), static_cast<int>(allowance));
  PolledSinceReads = true;
  return ready != 0 || nearest >= 0;
}

void NoteReadsDue(int64_t nowMs) {
  if (ClockIsVirtual()) {
    ReadsDue = true;
    return;
  }
  ReadsDue = PolledSinceReads || nowMs != LastReadsMs;
  if (!ReadsDue) return;
  LastReadsMs = nowMs;
  PolledSinceReads = false;
}

// The earliest time an agent may have work in a pump that may not block.
void NoteQuietUntil() {
  int64_t until = HostAgent::QuietForEver;
  for (HostAgent* agent : Agents) {
    if (agent) until = std::min(until, agent->QuietUntilMs());
  }
  QuietUntil = until;
  QuietFrom = ClockMillisLastRead();
}

// A pump in which every agent is quiet: what a round would have done
// without moving anything.
void PumpQuiet(int64_t nowMs) {
  NoteReadsDue(nowMs);
  for (HostQuietWork work : QuietWork) work();
}

// Every agent, and when nothing moved and the machine may idle, the wait
// and every agent again.
[[gnu::noinline]] bool PumpRound(int maxBlockMs, int64_t nowMs) {
  Pumping = true;
  Waiting = maxBlockMs > 0;
  WorkNoted = false;
  NoteReadsDue(nowMs);
  bool did = PumpAgents();
  if (!did && maxBlockMs > 0 && Idle(maxBlockMs)) {
    NoteReadsDue(ClockMillis());
    // Whatever woke the wait, a caller's byte is served first: when a
    // caller's agent has work, the sysop's (the local screen and keyboard)
    // wait for the next pump, a few hundred microseconds at most, so the
    // answer is not held behind the local terminal.
    did = PumpAgents(Round::Callers);
    if (!did) did = PumpAgents(Round::Sysop);
  }
  Pumping = false;
  Waiting = false;
  ReadsDue = true;
  if (GapsLeft) {
    Agents.erase(std::remove(Agents.begin(), Agents.end(), nullptr), Agents.end());
    GapsLeft = false;
  }
  NoteQuietUntil();
  ActOnNotedSignals();
  if (!MachineStopStepInstalled()) CarryOutMachineStop();
  return did;
}

}  // namespace

void AddHostAgent(HostAgent* agent) {
  if (!agent) return;
  WorkNoted = true;
  if (std::find(Agents.begin(), Agents.end(), agent) != Agents.end()) return;
  if (agent->ForTheSysop()) {
    Agents.push_back(agent);
    return;
  }
  auto firstForTheSysop = std::find_if(Agents.begin(), Agents.end(),
                                       [](HostAgent* a) { return a && a->ForTheSysop(); });
  Agents.insert(firstForTheSysop, agent);
}

void RemoveHostAgent(HostAgent* agent) {
  auto it = std::find(Agents.begin(), Agents.end(), agent);
  if (it == Agents.end()) return;
  WorkNoted = true;
  if (Pumping) {
    *it = nullptr;
    GapsLeft = true;
  } else {
    Agents.erase(it);
  }
}

bool HostPump(int maxBlockMs) {
  // An agent's work can reach a checkpoint (a DOS call, a screen write);
  // the pump does not run inside itself.
  if (Pumping) return false;
  const int64_t nowMs = ClockMillis();
  if (maxBlockMs > 0 || WorkNoted || nowMs >= QuietUntil || nowMs < QuietFrom)
    return PumpRound(maxBlockMs, nowMs);
  // Every agent said it has nothing to do before QuietUntil, and nothing
  // has given one work since: a round would move nothing.
  PumpQuiet(nowMs);
  ReadsDue = true;
  ActOnNotedSignals();
  if (!MachineStopStepInstalled()) CarryOutMachineStop();
  return false;
}

void HostSendHeld() {
  if (Pumping) return;
  for (HostAgent* agent : Agents) {
    if (agent && !agent->ForTheSysop()) agent->SendHeld();
  }
}

bool HostPumpBusy() {
  return Pumping;
}

int64_t HostTransmitHeldUntilMs() {
  int64_t earliest = -1;
  for (HostAgent* agent : Agents) {
    if (agent) earliest = EarlierDeadline(earliest, agent->TransmitHeldUntilMs());
  }
  return earliest;
}

bool HostPumpReadsDue() {
  return ReadsDue;
}

bool HostPumpWaiting() {
  return Waiting;
}

int64_t HostPumpNextReadsMs() {
  return ClockIsVirtual() ? HostAgent::NotQuiet : LastReadsMs + 1;
}

void HostNoteWork() {
  WorkNoted = true;
}

void HostNoteQuietUntil(int64_t ms) {
  // Inside a round the answers are asked again at its end, but not of an
  // agent that was pumped before this changed: the next pump is a round.
  if (Pumping) {
    WorkNoted = true;
  } else {
    QuietUntil = std::min(QuietUntil, ms);
  }
}

void AddHostQuietWork(HostQuietWork work) {
  if (std::find(QuietWork.begin(), QuietWork.end(), work) == QuietWork.end())
    QuietWork.push_back(work);
}

void RemoveHostQuietWork(HostQuietWork work) {
  QuietWork.erase(std::remove(QuietWork.begin(), QuietWork.end(), work), QuietWork.end());
}
