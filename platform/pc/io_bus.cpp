#include "platform/pc/io_bus.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

uint8_t PortIn(uint16_t address) {
  Checkpoint();
  if (Uart8250* uart = UartAtAddress(address)) return uart->Read(uint8_t(address & 7));
  if (address == 0x20 || address == 0x21) return MasterPic.Read(address);
  return 0xFF;
}

void PortOut(uint16_t address, uint8_t value) {
  Checkpoint();
  if (Uart8250* uart = UartAtAddress(address)) {
    uart->Write(uint8_t(address & 7), value);
    return;
  }
  if (address == 0x20 || address == 0x21) MasterPic.Write(address, value);
}
