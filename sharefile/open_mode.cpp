// The program-wide open-mode byte and its rules.
#include "platform/dos/system.h"
#include "sharefile/shared_text_file.h"

uint8_t OpenMode = 0x02;
uint16_t LastOpenError = 0;

void SetOpenMode(OpenRule rule) {
  uint8_t major = DosVersionMajor();
  if (rule == ReadWriteCompatible) {
    OpenMode = 0x02;
    return;
  }
  // Before DOS 3 there are no sharing bits: a plain read-only open.
  OpenMode = 0x00;
  if (major >= 3) OpenMode = rule == ReadDenyWrite ? 0x20 : 0x40;
}
