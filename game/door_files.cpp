#include "game/door_files.h"

SharedTextFile DoorInfoFile;
SharedTextFile TopTenFile;
SharedTextFile LimitsFile;
uint16_t QuestionFileHandle = NoHandle;
