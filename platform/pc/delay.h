#pragma once
// The 1-ms wait: returns after 1 ms of clock time, or as soon as an
// interrupt delivered during it has made progress (its users only wait for
// the interrupt service to make room).
void WaitOneMillisecond();

// A pause of about 1 ms of real time on either clock, for a wait on
// another process (a node that holds a file): the virtual clock does not
// move, since nothing in the machine waited for it. Checkpoints run.
void WaitRealMillisecond();
