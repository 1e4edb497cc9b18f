#pragma once
// A fresh node directory for one test, made current for its length (the DOS
// layer maps names in the current directory), and a clean door state.
#include <string>

struct NodeFixture {
  std::string Path;
  std::string OldDirectory;
  NodeFixture();
  ~NodeFixture();
  // Writes the file with these exact bytes.
  void Write(const std::string& name, const std::string& bytes) const;
};

// Lines joined with CR LF, as the host writes its files.
std::string DosLines(std::initializer_list<const char*> lines);
