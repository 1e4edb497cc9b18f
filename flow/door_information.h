#pragma once
// The host's door information file: finding it, reading the caller's data,
// and for a remote caller opening the port.
#include <cstdint>

#include "flow/short_text.h"

void FindDoorInformationFile();
void ReadDoorInformation();
[[noreturn]] void ReportMissingDoorFile();
uint16_t PickPortRate();
