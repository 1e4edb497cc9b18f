#pragma once
#include <cstdint>

// The 1-ms wait: returns after 1 ms of clock time, or as soon as an
// interrupt delivered during it has made progress (its users only wait for
// the interrupt service to make room). On the real clock, while a line
// holds the UART's next byte back until a known time (a tty line letting
// its kernel queue drain), nothing the wait's users wait for comes sooner:
// the wait sleeps in the host until then, a caller's byte or another
// deadline still ending it.
void WaitOneMillisecond();

// The host's earliest time (clock milliseconds) until which a line holds
// the UART's next byte back; -1 for none.
using TransmitHeldUntilProc = int64_t (*)();
void SetTransmitHeldUntil(TransmitHeldUntilProc heldUntil);

// A pause of about 1 ms of real time on either clock, for a wait on
// another process (a node that holds a file): the virtual clock does not
// move, since nothing in the machine waited for it. Checkpoints run.
void WaitRealMillisecond();
