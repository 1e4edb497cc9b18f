#pragma once
// Moving bytes between the UARTs and the rings of each open port, with the
// flow control in both directions.
#include <cstdint>

constexpr uint8_t Xon = 0x11;
constexpr uint8_t Xoff = 0x13;

void ChainEntry1();
void ChainEntry2();
void ChainEntry3();
void ChainEntry4();
void ServiceChain(uint16_t slot);
void StartTransmit(uint16_t port);
void ResumeRemote(uint16_t port);
void StopRemote(uint16_t port);
void SetDtr(uint16_t port, bool on);
void SetRts(uint16_t port, bool on);
void FlushInput(uint16_t port);
bool PutByte(uint16_t port, uint8_t b);
bool GetByte(uint16_t port, uint8_t& b);
// The input ring of the door's ComPort is not empty.
bool InputWaiting();
