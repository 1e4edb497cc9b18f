#pragma once
// The door's files, bound at start-up.
#include <cstdint>

#include "sharefile/shared_text_file.h"

extern SharedTextFile DoorInfoFile;
extern SharedTextFile TopTenFile;
extern SharedTextFile LimitsFile;
// The question file: a DOS handle, records of 247 bytes; NoHandle when closed.
extern uint16_t QuestionFileHandle;
