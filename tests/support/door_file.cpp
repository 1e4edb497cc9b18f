#include "tests/support/door_file.h"

#include <vector>

#include "tests/support/node_dir.h"

std::string RemoteDoorFile(const DoorFileFields& f) {
  std::vector<std::string> lines(20);
  lines[0] = std::string("0");
  lines[1] = f.Name;
  lines[4] = f.Rate;
  lines[5] = f.Port;
  lines[9] = f.Ansi;
  lines[10] = f.Security;
  lines[13] = f.Minutes;
  lines[18] = f.UseConnectRate;
  lines[19] = f.PortRate;
  return CrLf(lines);
}
