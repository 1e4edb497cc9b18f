#pragma once
// The host side of the machine, pumped at every checkpoint: the COM lines,
// the local terminal, the scripts. Each part is a HostAgent.
#include <cstdint>
#include <limits>
#include <vector>

#include <poll.h>

struct HostAgent {
  virtual ~HostAgent() = default;
  // Work that does not block: read what is there, write what waits, run
  // what is due. True when anything happened. waiting: the machine has
  // nothing to do but wait (for a key, a caller's byte, a deadline), so
  // output held back goes now.
  virtual bool Pump(bool waiting) = 0;
  // Descriptors to wait on while the machine is idle.
  virtual void AddPollFds(std::vector<pollfd>& fds) { (void)fds; }
  // The clock time (ClockMillis) at which the agent next has something to
  // do without any input (a script step, a guard time, a paced byte); -1 for none.
  virtual int64_t NextDeadlineMs() { return -1; }
  // Work for the sysop's eye rather than a caller's (the local screen): such
  // agents are pumped after every other, so a caller's bytes go out first.
  virtual bool ForTheSysop() const { return false; }
  // Write what waits for the caller now, if the peer takes it; nothing else.
  virtual void SendHeld() {}
  // The clock time until which the agent holds the UART's next byte back
  // for the wire, when the byte is sure to go then (a tty line letting its
  // kernel queue drain); -1 for none.
  virtual int64_t TransmitHeldUntilMs() { return -1; }

  // The clock time (ClockMillis) until which a pump that may not block (a
  // busy machine's) would find nothing for the agent to do: NotQuiet (the
  // default) for an agent that must be pumped every time, QuietForEver for
  // one with nothing ahead. Asked after every round that pumped the agents.
  // Whatever gives the agent work sooner, outside its own Pump, says so
  // (HostNoteWork, HostNoteQuietUntil); such a pump skips every agent while
  // all are quiet.
  static constexpr int64_t NotQuiet = std::numeric_limits<int64_t>::min();
  static constexpr int64_t QuietForEver = std::numeric_limits<int64_t>::max();
  virtual int64_t QuietUntilMs() { return NotQuiet; }
};

// The earlier of two clock times, -1 standing for none (as NextDeadlineMs
// gives it): the one rule by which a line and the pump take the nearest.
inline int64_t EarlierDeadline(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

void AddHostAgent(HostAgent* agent);
void RemoveHostAgent(HostAgent* agent);

// The machine's host pump (given to SetHostPump): pumps every agent; with
// maxBlockMs > 0 and nothing done, blocks in poll() on the agents'
// descriptors (real clock) or lets virtual time pass up to the next deadline
// (virtual clock), at most maxBlockMs.
bool HostPump(int maxBlockMs);
// The machine is about to block on the host (given to SetHostSend): every
// line writes what it holds for its caller, reading and waiting for nothing.
void HostSendHeld();
// The host pump is running.
bool HostPumpBusy();
// The earliest time until which an agent holds the UART's next byte back
// (given to SetTransmitHeldUntil); -1 for none.
int64_t HostTransmitHeldUntilMs();

// Whether the agents look for input (read a socket, poll a terminal) in
// this pump. A busy machine pumps every few hundred microseconds, and a read
// that finds nothing is a call for nothing: on the real clock the machine's
// pumps look once a millisecond, and at once after a wait on the
// descriptors (which a byte, a key or a hang-up ends). Always true on the
// virtual clock, whose waits poll nothing, and outside the machine's pump.
bool HostPumpReadsDue();

// True inside a pump that may block: the machine has nothing to do but wait
// (for a key, a caller's byte, a deadline), so output held back goes now.
bool HostPumpWaiting();
// The clock time from which the agents next look for input (see
// HostPumpReadsDue): HostAgent::NotQuiet on the virtual clock, which looks
// at every pump. An agent that must read to know whether input came is
// quiet no longer.
int64_t HostPumpNextReadsMs();

// An agent has work that its last QuietUntilMs did not foresee (an escape
// for the modem, output a script must see): the next pump pumps every
// agent.
void HostNoteWork();
// An agent outside the pump is quiet only until ms now (its QuietUntilMs
// asked afresh: a byte that starts the wire's queue gives it a deadline).
void HostNoteQuietUntil(int64_t ms);
// Work a busy pump does when it finds every agent quiet, as the agents
// would in a round that moved nothing (the capture files' waiting bytes
// written): done at every such pump while it is added.
using HostQuietWork = void (*)();
void AddHostQuietWork(HostQuietWork work);
void RemoveHostQuietWork(HostQuietWork work);
