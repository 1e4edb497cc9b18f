#pragma once
// The question tool run as a program in a directory of its own: its exit
// code, with what it wrote on stdout and stderr in out.txt and err.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

class ToolDir : public testing::Test {
 protected:
  void SetUp() override {
    Tool = std::string(QX_BINARY_DIR) + "/tools/quorixtg-questions";
    if (!std::filesystem::exists(Tool)) GTEST_SKIP() << "no " << Tool;
    Temp = std::make_unique<TempDir>();
    Dir = Temp->Root;
  }
  void Write(const std::string& name, const std::string& bytes) { Temp->Write(name, bytes); }
  std::string Read(const std::string& name) { return Temp->Read(name); }
  // Runs a command line in the directory; its exit code.
  int Shell(const std::string& command) {
    const int status = std::system(("cd " + Dir + " && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::string& args) { return Shell(Tool + " " + args + " >out.txt 2>err.txt"); }

  std::string Tool, Dir;
  std::unique_ptr<TempDir> Temp;
};
