#include "platform/pc/io_bus.h"

#include "platform/pc/pic8259.h"

uint8_t PortInAfterCheckpoint(uint16_t address) {
  CheckpointDue();
  if (Uart8250* uart = UartAtAddress(address)) return uart->Read(uint8_t(address & 7));
  return PortInOtherDevice(address);
}

void PortOutAfterCheckpoint(uint16_t address, uint8_t value) {
  CheckpointDue();
  if (Uart8250* uart = UartAtAddress(address)) return uart->Write(uint8_t(address & 7), value);
  PortOutOtherDevice(address, value);
}

uint8_t PortInOtherDevice(uint16_t address) {
  if (address == 0x20 || address == 0x21) return MasterPic.Read(address);
  return 0xFF;
}

void PortOutOtherDevice(uint16_t address, uint8_t value) {
  if (address == 0x20 || address == 0x21) MasterPic.Write(address, value);
}
