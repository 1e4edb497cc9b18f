#pragma once
// The PC's I/O-port bus: a UART at 3F8h, 2F8h, 3E8h and 2E8h for each COM
// port with a line attached, the 8259 at 20h and 21h, FFh from every other
// address. Both operations are checkpoints.
#include <cstdint>

uint8_t PortIn(uint16_t address);
void PortOut(uint16_t address, uint8_t value);
