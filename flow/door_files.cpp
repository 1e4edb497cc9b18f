#include "flow/run_door.h"

SharedTextFile DoorInfoFile;
SharedTextFile TopTenFile;
SharedTextFile LimitsFile;
uint16_t QuestionFileHandle = NoHandle;
