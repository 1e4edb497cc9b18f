#include <string>

#include "base/door_state.h"
#include "flow/command_line.h"
#include "platform/dos/params.h"

namespace {

std::string UpperCase(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  }
  return text;
}

}  // namespace

PathParts SplitPath(const ShortText<79>& path) {
  std::string_view all = path.View();
  size_t dirEnd = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    // "/" separates folders as a backslash does, as DOS names take it.
    if (all[i] == '\\' || all[i] == '/' || all[i] == ':') dirEnd = i + 1;
  }
  std::string_view rest = all.substr(dirEnd);
  size_t dot = rest.find('.');
  PathParts parts;
  parts.Dir = ShortText<67>(all.substr(0, dirEnd));
  parts.Name = ShortText<8>(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.Ext = ShortText<4>(rest.substr(dot));
  return parts;
}

void ReadCommandLine() {
  const int count = ParamCount();
  for (int i = 1; i <= count; ++i) {
    std::string param = UpperCase(ParamStr(i));
    if (param.find("/L") != std::string::npos || param.find("LOCAL") != std::string::npos) {
      DoorState.LocalMode = true;
    }
    if (param == "/P" && i + 1 <= count && !ParamStr(i + 1).empty()) {
      ShortText<79> path{std::string_view(UpperCase(ParamStr(i + 1)))};
      PathParts parts = SplitPath(path);
      DoorState.BulletinBase = parts.Dir + parts.Name;
    }
  }
}
