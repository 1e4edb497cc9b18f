#include "platform/pc/machine_reset.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/random.h"
#include "platform/pc/uart8250.h"

void ResetMachineForTests() {
  ResetCheckpoints();
  DetachAllUartsForTests();
  ResetInterrupts();
  ResetClock();
  SetHeapSize(DefaultHeapBytes);
  ResetRandomForTests();
}
