#pragma once
// The PC's I/O-port bus: a UART at 3F8h, 2F8h, 3E8h and 2E8h for each COM
// port with a line attached, the 8259 at 20h and 21h, FFh from every other
// address. Both operations are checkpoints. A UART's access is inline here
// (the checkpoint, the table of UARTs by address, the register), so the
// door's many port accesses cost no call layers whatever the compiler sees;
// what is left (a checkpoint with something due, the 8259, a read that
// changes a register) is one call that carries all it needs.
#include <cstdint>

#include "platform/pc/checkpoint.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

// The access after a checkpoint with something due, and at an address
// without a UART (the 8259 or nothing).
uint8_t PortInAfterCheckpoint(uint16_t address);
void PortOutAfterCheckpoint(uint16_t address, uint8_t value);
uint8_t PortInOtherDevice(uint16_t address);
void PortOutOtherDevice(uint16_t address, uint8_t value);

[[gnu::always_inline]] inline uint8_t PortIn(uint16_t address) {
  if (--Checkpoints.Left < 0) return PortInAfterCheckpoint(address);
  if (Uart8250* uart = UartAtAddress(address)) return uart->Read(uint8_t(address & 7));
  return PortInOtherDevice(address);
}

[[gnu::always_inline]] inline void PortOut(uint16_t address, uint8_t value) {
  if (--Checkpoints.Left < 0) return PortOutAfterCheckpoint(address, value);
  if (__builtin_constant_p(address) && !MayBeUartAddress(address)) {
    // A handler's EOI goes straight to the 8259.
    if (__builtin_constant_p(value) && address == 0x20 && value == 0x20)
      return MasterPic.EndOfInterrupt();
    return PortOutOtherDevice(address, value);
  }
  if (Uart8250* uart = UartAtAddress(address)) return uart->Write(uint8_t(address & 7), value);
  PortOutOtherDevice(address, value);
}
