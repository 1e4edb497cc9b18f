#pragma once
// Every piece of dialogue goes through here, to the caller (when remote) and
// onto the local screen, with ANSI colour for a caller who asked for it and
// the stop keys ^C, ^K and space from either side.
#include <cstdint>

#include "base/short_text.h"

using ColourCode =
    uint8_t;  // 0 plain, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow, 7 white

void WriteInColour(const ShortText<255>& text, ColourCode colour, bool blink);
void WriteLineInColour(const ShortText<255>& text, ColourCode colour, bool blink);
void DoorWrite(const ShortText<255>& text);
void DoorWriteLine(const ShortText<255>& text);
void DoorNewLine();
void CheckStopKeys();
void SendCharToCaller(uint8_t ch);
void EchoLocal(uint8_t ch);
// Lets output through again after a stop key; the game calls it before
// each wait for the caller's answer or key.
void ResumeOutput();
