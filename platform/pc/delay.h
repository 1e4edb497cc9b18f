#pragma once
// The 1-ms wait: returns after 1 ms of clock time, or as soon as an
// interrupt delivered during it has made progress (its users only wait for
// the interrupt service to make room).
void WaitOneMillisecond();
