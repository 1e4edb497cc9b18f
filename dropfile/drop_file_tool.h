#pragma once
// quorixtg-dropfile's front end, apart from main() so that the fuzz target
// runs it as the program does: reads argv, writes what the program would
// print to out and err, and returns the program's exit code.
#include <ostream>

int RunDropFileTool(int argc, char** argv, std::ostream& out, std::ostream& err);
