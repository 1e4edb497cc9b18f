#pragma once
// The host's door file for a caller, as the BBS writes it: twenty CR LF
// lines, the ones the door reads filled in.
#include <string>

// The fields of the host's door file that the door reads; the others are empty.
struct DoorFileFields {
  std::string Name = "JOE CALLER";
  std::string Rate = "38400";  // line 5; 0 is local play
  std::string Port = "1";      // line 6
  std::string Ansi = "TRUE";   // line 10
  std::string Security = "10";
  std::string Minutes = "30";
  std::string UseConnectRate = "FALSE";  // line 19
  std::string PortRate = "38400";        // line 20
};
std::string RemoteDoorFile(const DoorFileFields& fields = {});
