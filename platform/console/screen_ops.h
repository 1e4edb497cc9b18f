#pragma once
// Operations on the cell buffer shared by the console's direct writes and
// the DOS character output: both drive the one cursor of the one screen.
#include <cstdint>

#include "platform/console/screen.h"

// Hands a written byte to the tap, if one is set.
void TapScreenByte(uint8_t ch);
// Moves the rectangle's rows up by one and blanks its bottom row in attr.
void ScrollRegionUp(int left, int top, int right, int bottom, uint8_t attr);
// Blanks the cells from (x1, y) to (x2, y) in attr; positions absolute.
void BlankCells(int x1, int x2, int y, uint8_t attr);
void RingBell();
// Back to power-on: no sequence in progress, the start attribute, nothing saved.
void ResetAnsiDriver();
