#include "flow/door_state.h"

DoorStateRecord DoorState;
