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

// Where a path's folder part ends: after its last backslash, "/" or ":".
size_t FolderEnd(std::string_view path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // "/" separates folders as a backslash does, as DOS names take it.
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') end = i + 1;
  }
  return end;
}

}  // namespace

std::string BulletinPathParameter;

PathParts SplitPath(const ShortText<79>& path) {
  std::string_view all = path.View();
  const size_t dirEnd = FolderEnd(all);
  std::string_view rest = all.substr(dirEnd);
  size_t dot = rest.find('.');
  PathParts parts;
  parts.Dir = ShortText<67>(all.substr(0, dirEnd));
  parts.Name = ShortText<8>(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.Ext = ShortText<4>(rest.substr(dot));
  return parts;
}

void ReadCommandLine() {
  BulletinPathParameter.clear();
  const int count = ParamCount();
  for (int i = 1; i <= count; ++i) {
    std::string param = UpperCase(ParamStr(i));
    if (param.find("/L") != std::string::npos || param.find("LOCAL") != std::string::npos) {
      DoorState.LocalMode = true;
    }
    if (param == "/P" && i + 1 <= count && !ParamStr(i + 1).empty()) {
      BulletinPathParameter = UpperCase(ParamStr(i + 1));
      ShortText<79> path{std::string_view(BulletinPathParameter)};
      PathParts parts = SplitPath(path);
      DoorState.BulletinBase = parts.Dir + parts.Name;
    }
  }
}

std::string BulletinPathCuts(const std::string& parameter) {
  std::string cuts;
  auto add = [&cuts](const char* cut) { cuts += (cuts.empty() ? "" : ", ") + std::string(cut); };
  if (parameter.size() > 79) add("the parameter holds 79 characters");
  const std::string_view path = std::string_view(parameter).substr(0, 79);
  const size_t dirEnd = FolderEnd(path);
  if (dirEnd > 67) add("its folder part 67");
  const std::string_view rest = path.substr(dirEnd);
  if (rest.substr(0, rest.find('.')).size() > 8) add("its name 8");
  return cuts;
}
