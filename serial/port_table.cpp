#include "serial/port_table.h"

PortRecord PortTable[5];
ChainSlot ChainSlots[5];
uint8_t ComError = 0;

void InitPorts() {}
bool OpenPort(uint16_t, int32_t, uint16_t, uint16_t, char) {
  return false;
}
void ClosePort(uint16_t) {}
void ClosePortsAtExit() {}
