#include "flow/caller_name.h"

ShortText<255> PrintableName(const ShortText<255>& name) {
  ShortText<255> shown = name;
  for (int i = 0; i < shown.Length; ++i) {
    if (shown.Chars[i] < 0x20 || shown.Chars[i] == 0x7F) shown.Chars[i] = '?';
  }
  return shown;
}
