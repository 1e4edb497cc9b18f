#pragma once
// The 8259 interrupt controller: IMR at 21h, IRR latched on a rising edge of
// a request line, ISR, fixed priority (line 0 highest), a non-specific EOI at
// 20h that clears the highest in-service bit and is ignored when none is.
#include <cstdint>

#include "platform/pc/checkpoint.h"

struct Pic8259 {
  uint8_t Imr = 0xB8;  // BIOS start state: lines 3, 4, 5 and 7 masked
  uint8_t Irr = 0;
  uint8_t Isr = 0;
  uint8_t Lines = 0;     // current level of each request line
  bool ReadIsr = false;  // OCW3 chose ISR (else IRR) for reads of port 20h

  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);
  // The non-specific EOI (20h to port 20h) that ends every handler: it
  // clears the highest-priority line in service.
  void EndOfInterrupt() {
    Isr &= static_cast<uint8_t>(Isr - 1);
    // The lines in service may have let a request through, if there is one.
    if (Irr & ~Imr) NoteInterruptMayBeDue();
  }
  // A device drives request line n high or low; a rising edge latches IRR.
  void SetLine(int line, bool high);
  // The same for a line given as its bit, whose level changes.
  void Raise(uint8_t bit) {
    Irr |= bit;
    Lines |= bit;
    NoteInterruptMayBeDue();
  }
  void Lower(uint8_t bit) { Lines &= uint8_t(~bit); }
  // The highest-priority request that may be delivered now (not masked, and
  // above every line in service), or -1.
  int PendingLine() const;
  // PendingLine would give a line: the highest request not masked is above
  // the highest line in service. The one look a checkpoint makes.
  // The lines above the highest in service are those below its bit; with
  // none in service the mask is all ones.
  bool Requested() const {
    const unsigned ready = Irr & ~unsigned(Imr);
    const unsigned inService = Isr;
    return ready != 0 && (ready & ((inService & -inService) - 1u)) != 0;
  }
  // The line PendingLine gives, when Requested.
  int HighestRequest() const { return __builtin_ctz(Irr & ~unsigned(Imr) & 0xFFu); }
  // The CPU acknowledges line n: IRR bit to ISR.
  void Acknowledge(int line);
  void Reset();
};

extern Pic8259 MasterPic;

// Interrupt vector of request line n (the PC maps lines 0..7 to 08h..0Fh).
constexpr uint8_t PicVectorBase = 0x08;
