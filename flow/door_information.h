#pragma once
// The host's door information file: finding it, reading the caller's data,
// and for a remote caller opening the port.
#include <cstdint>

#include "flow/short_text.h"

void FindDoorInformationFile();
void ReadDoorInformation();
[[noreturn]] void ReportMissingDoorFile();
uint16_t PickPortRate();

// The one rule for reading a whole number from a line of text.
ShortText<255> TrimSpaces(const ShortText<255>& text);
int32_t ParseNumber(const ShortText<255>& text, bool& ok);
int32_t TextToNumber(const ShortText<255>& text);
