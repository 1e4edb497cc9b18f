#pragma once
// A fresh host directory per test, removed with everything in it at the
// end, with helpers to lay out files in it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TempDir {
  std::string Root;
  TempDir() {
    char pattern[] = "/tmp/qx_test_XXXXXX";
    Root = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(Root); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& relative) const { return Root + "/" + relative; }
  void Dir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  void Write(const std::string& relative, const std::string& data = "") const {
    std::ofstream(Path(relative), std::ios::binary) << data;
  }
  void ReadOnly(const std::string& relative) const { chmod(Path(relative).c_str(), 0444); }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }
};
