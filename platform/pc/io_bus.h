#pragma once
// The PC's I/O-port bus: a UART at 3F8h, 2F8h, 3E8h and 2E8h for each COM
// port with a line attached, the 8259 at 20h and 21h, FFh from every other
// address. Both operations are checkpoints. A UART's access is inline here
// (the checkpoint, the table of UARTs by address, the register), so the
// door's many port accesses cost no call layers whatever the compiler sees.
#include <cstdint>

#include "platform/pc/checkpoint.h"
#include "platform/pc/uart8250.h"

// An address without a UART: the 8259 or nothing.
uint8_t PortInOtherDevice(uint16_t address);
void PortOutOtherDevice(uint16_t address, uint8_t value);

[[gnu::always_inline]] inline uint8_t PortIn(uint16_t address) {
  Checkpoint();
  if (Uart8250* uart = UartAtAddress(address)) return uart->Read(uint8_t(address & 7));
  return PortInOtherDevice(address);
}

[[gnu::always_inline]] inline void PortOut(uint16_t address, uint8_t value) {
  Checkpoint();
  if (Uart8250* uart = UartAtAddress(address)) {
    uart->Write(uint8_t(address & 7), value);
    return;
  }
  PortOutOtherDevice(address, value);
}
