#include "base/caller_name.h"
#include "platform/console/cp437.h"

ShortText<255> PrintableName(const ShortText<255>& name) {
  ShortText<255> shown = name;
  for (int i = 0; i < shown.Length; ++i) {
    if (IsControlByte(shown.Chars[i])) shown.Chars[i] = '?';
  }
  return shown;
}
