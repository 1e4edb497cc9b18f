#pragma once
// The 8250's register offsets from a port's base address, the bits the
// driver uses, and the 8259's two I/O ports.
#include <cstdint>

constexpr uint16_t UartData = 0;  // receive buffer / transmit holding; divisor low
constexpr uint16_t UartIer = 1;   // interrupt enable; divisor high
constexpr uint16_t UartIir = 2;
constexpr uint16_t UartLcr = 3;
constexpr uint16_t UartMcr = 4;
constexpr uint16_t UartLsr = 5;
constexpr uint16_t UartMsr = 6;

constexpr uint8_t McrDtr = 0x01;
constexpr uint8_t McrRts = 0x02;
constexpr uint8_t McrOut2 = 0x08;

constexpr uint8_t MsrCts = 0x10;
constexpr uint8_t MsrDsr = 0x20;
constexpr uint8_t MsrDcd = 0x80;

constexpr uint16_t PicCommandPort = 0x20;
constexpr uint16_t PicMaskPort = 0x21;
constexpr uint8_t PicEndOfInterrupt = 0x20;
