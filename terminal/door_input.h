#pragma once
// Every key the door reads, from the local keyboard or the caller, with the
// sysop keys Shift+F1 (back to the BBS) and Shift+F9 (hang up).
#include <cstdint>

uint8_t TakeKey();
uint8_t PollKey();
void DiscardPendingKeys();
