#pragma once
// The BIOS keyboard queue of (character, scan code). An extended key reads
// as 0 and then its scan code. With Ctrl+Break off, Ctrl+C reads as 03h and
// never interrupts. KeyPressed and ReadKey are checkpoints.
#include <cstdint>

bool KeyPressed();  // a key (or the scan code of an extended key) is waiting
uint8_t ReadKey();  // waits at checkpoints when nothing is waiting

// Called by the host when a key arrives: ch 0 for an extended key.
void PushKey(uint8_t ch, uint8_t scanCode);
void SetCtrlBreak(bool on);
bool CtrlBreakOn();
void ResetKeyboard();  // empty queue (for tests)

// Scan codes of the keys the door and the scripts use.
enum : uint8_t {
  ScanF1 = 0x3B,       // F1..F10: 3Bh..44h
  ScanShiftF1 = 0x54,  // Shift+F1..F10: 54h..5Dh
  ScanShiftF9 = 0x5C,
};
