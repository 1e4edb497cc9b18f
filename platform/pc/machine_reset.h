#pragma once
// The whole emulated PC back to power-on, so that each test starts alike:
// no lines, no host pump, no device steps, real clock, interrupt flag set,
// default vectors, 8259 in the BIOS state, default heap, random unseeded.
void ResetMachineForTests();
