#pragma once
// The caller's name as the door stores and draws it.
#include "base/short_text.h"

// The name with every control byte (00h-1Fh, 7Fh) made "?". The host's
// file gives the name as the caller typed it; a control byte in it would
// act on every screen and file it reaches (ESC sequences, a bell, a line
// end in the list) instead of showing as a character.
ShortText<255> PrintableName(const ShortText<255>& name);
