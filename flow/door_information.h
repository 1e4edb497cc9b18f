#pragma once
// The host's door information file: finding it, reading the caller's data,
// and for a remote caller opening the port.
#include <cstdint>

#include "base/short_text.h"

// The first of the names the host may leave the caller's data under.
constexpr const char* DoorInformationName = "MVDOORS.DAT";

void FindDoorInformationFile();
void ReadDoorInformation();
[[noreturn]] void ReportMissingDoorFile();
uint16_t PickPortRate();
// The caller's port as the door opens it: InitPorts, the door's settings
// (no RTS pacing, a 4096-byte input ring, a one-byte output ring), then
// OpenPort at rate with 8 data bits, 1 stop bit, no parity.
bool OpenCallerPort(uint8_t port, int32_t rate);
