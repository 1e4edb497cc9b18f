// The instructions the door spends on each byte it sends: a scripted caller
// plays 300 questions on COM1 under the virtual clock (the same run every
// time), counted by callgrind; the whole run's instructions over the bytes
// the caller received. Prints one row for bench/run; none when valgrind is
// not installed.
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "bench/support/door_nodes.h"

namespace {

using namespace nodes;

constexpr int Questions = 300;
constexpr double GoalPerByte = 400;

}  // namespace

int main() {
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) return 0;
  std::string dir = MakeNode(true);
  {
    std::ofstream script(dir + "/caller.txt");
    script << "expect [y/n]\nsend n\n";
    for (int i = 0; i <= Questions; ++i)
      script << "expect Enter Answer\nsend " << (i < Questions ? "1" : "q") << "\n";
  }
  std::string command =
      "cd " + dir + " && valgrind --tool=callgrind --callgrind-out-file=/dev/null " + QX_BINARY +
      " --console=none --clock=virtual@10:00:00 --date=2026-12-22 --seed=7"
      " --com1=script:caller.txt,capture=capture.bin 2>valgrind.txt";
  int status = std::system(command.c_str());
  std::string report = Slurp(dir + "/valgrind.txt");
  std::smatch m;
  std::regex collected("Collected : ([0-9]+)");
  size_t bytes = Slurp(dir + "/capture.bin").size();
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && bytes > 0 &&
            std::regex_search(report, m, collected);
  double perByte = ok ? std::stod(m[1].str()) / double(bytes) : 0;
  char value[64], figure[160];
  std::snprintf(value, sizeof value, "%.0f", perByte);
  std::snprintf(figure, sizeof figure,
                "instructions per byte sent, %d-question scripted game (%zu B), callgrind%s",
                Questions, bytes, ok ? "" : " (FAILED)");
  std::printf("ROW\tremote scripted\t%s\t%s\t\t\t<= %.0f\t%s\n", figure, value, GoalPerByte,
              ok && perByte <= GoalPerByte ? "met" : "MISSED");
  std::filesystem::remove_all(dir);
  return 0;
}
