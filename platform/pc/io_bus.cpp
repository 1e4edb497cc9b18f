#include "platform/pc/io_bus.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"

namespace {

// The UART answering at address, with the register offset; nullptr when the
// address is no COM port's or the port has no line.
Uart8250* UartAt(uint16_t address, uint8_t& offset) {
  const uint16_t base = address & ~uint16_t(7);
  for (int i = 0; i < 4; ++i) {
    if (base == ComPortWirings[i].Base) {
      offset = uint8_t(address & 7);
      return UartAtCom(i + 1);
    }
  }
  return nullptr;
}

}  // namespace

uint8_t PortIn(uint16_t address) {
  Checkpoint();
  if (address == 0x20 || address == 0x21) return MasterPic.Read(address);
  uint8_t offset = 0;
  if (Uart8250* uart = UartAt(address, offset)) return uart->Read(offset);
  return 0xFF;
}

void PortOut(uint16_t address, uint8_t value) {
  Checkpoint();
  if (address == 0x20 || address == 0x21) {
    MasterPic.Write(address, value);
    return;
  }
  uint8_t offset = 0;
  if (Uart8250* uart = UartAt(address, offset)) uart->Write(offset, value);
}
