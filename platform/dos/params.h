#pragma once
// The door's command line: what follows the machine options, exactly as DOS
// would give it. ParamStr(0) is the program's name.
#include <string>
#include <vector>

void SetDoorParameters(const std::string& programName, const std::vector<std::string>& params);
int ParamCount();
std::string ParamStr(int index);  // empty when out of range
