#pragma once
// A fresh host directory per test, mapped as a DOS drive.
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
    char pattern[] = "/tmp/qx_share_XXXXXX";
    Root = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(Root); }
  std::string Path(const std::string& name) const { return Root + "/" + name; }
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
