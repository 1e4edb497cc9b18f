#pragma once
// The door's COM1 interrupt handler in its smallest form: every pending
// cause is served as the 8250 wants it cleared, and onThrEmpty runs for
// each THR-empty one; then the end of interrupt goes to the PIC.
#include <cstdint>

#include "platform/pc/io_bus.h"

template <class OnThrEmpty>
inline void ServeCom1Interrupts(OnThrEmpty onThrEmpty) {
  for (;;) {
    uint8_t iir = PortIn(0x3FA);
    if (iir == 0x01) break;
    if (iir == 0x04) PortIn(0x3F8);
    if (iir == 0x00) PortIn(0x3FE);
    if (iir == 0x06) PortIn(0x3FD);
    if (iir == 0x02) onThrEmpty();
  }
  PortOut(0x20, 0x20);
}
