#pragma once
// DOS character output (INT 21h service 02h): the whole screen with BIOS
// rules (CR, LF scrolling all 25 rows at the bottom, BS, BEL) through an
// ANSI driver that interprets SGR, cursor moves and erase.
#include <cstdint>

void DosCharOut(uint8_t ch);
// Back to power-on: no sequence in progress, the start attribute, nothing saved.
void ResetAnsiDriver();
