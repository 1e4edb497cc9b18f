#include "base/door_state.h"

DoorStateRecord DoorState;
