// quorixtg: build the machine from the machine options, then run the door.
#include "flow/door_information.h"
#include "flow/run_door.h"
#include "flow/time_allowance.h"
#include "game/question_loop.h"
#include "platform/dos/exit.h"
#include "platform/host/machine.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (!StartMachine(argc, argv, {QuestionFileName, LimitsFileName, DoorInformationName}, exitCode))
    return exitCode;
  RunDoor();
  ExitWithCode(0);
}
