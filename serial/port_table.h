#pragma once
// The serial driver's static state and its set-up and tear-down: one
// PortRecord per port, four ChainSlots that let ports share a vector.
#include <cstdint>

#include "platform/pc/interrupts.h"

constexpr uint16_t ComBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t ComIrq[5] = {0, 4, 3, 4, 3};
constexpr uint8_t ComVector[5] = {0, 0x0C, 0x0B, 0x0C, 0x0B};

constexpr int32_t BaudNumerator = 115200;
constexpr int32_t StallCount = 1000;
constexpr uint16_t DefaultDataBits = 8;
constexpr uint16_t DefaultStopBits = 1;
constexpr char DefaultParity = 'N';

using PortHook = void (*)(uint16_t port);

struct PortRecord {
  bool IsOpen;
  uint8_t ChainIndex;
  uint8_t Irq;
  uint8_t IntVector;
  uint16_t IoBase;
  uint8_t LineStatus;
  uint8_t ModemStatus;
  bool ObeyXonXoff;
  bool WatchCts;
  bool WatchDsr;
  bool WatchDcd;
  bool PaceByXonXoff;
  bool PaceByRts;
  bool PaceByDtr;
  bool KeepXonXoff;
  bool SendAllowed;
  bool RemoteEnabled;
  bool XoffReceived;
  bool CtsHold;
  bool DsrHold;
  bool DcdHold;
  bool TxIdle;
  uint8_t PendingControl;
  PortHook ErrorHook;
  PortHook ModemHook;
  uint8_t* InBuf;
  uint16_t InSize;
  uint16_t InHead;
  uint16_t InTail;
  uint8_t* OutBuf;
  uint16_t OutSize;
  uint16_t OutHead;
  uint16_t OutTail;
  bool InBufOwned;
  bool OutBufOwned;
};

struct ChainSlot {
  uint8_t PortCount;
  uint8_t IntVector;
  InterruptHandler SavedVector;
  uint16_t NextStart;
  uint16_t PortList[5];  // positions 1..PortCount
};

extern PortRecord PortTable[5];  // ports 1..4
extern ChainSlot ChainSlots[5];  // slots 1..4
extern uint8_t ComError;

void InitPorts();
bool OpenPort(uint16_t port, int32_t baud, uint16_t dataBits, uint16_t stopBits, char parity);
void ClosePort(uint16_t port);
// Waits until the port's output ring has gone out; gives up (false) only
// after StallCount milliseconds in a row in which the interrupt service took
// nothing from the ring.
bool DrainOutput(PortRecord& rec);
void ClosePortsAtExit();
