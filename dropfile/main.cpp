// quorixtg-dropfile: turn a BBS drop file into the door information file.
#include <iostream>

#include "dropfile/drop_file_tool.h"

int main(int argc, char** argv) {
  return RunDropFileTool(argc, argv, std::cout, std::cerr);
}
