// The scripts a sysop runs: the build's job count and play-local without a
// terminal.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs a shell command; its exit code and what it wrote on stdout.
int Shell(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string Scripts = std::string(QX_SOURCE_DIR) + "/scripts";

// The CPUs this process may run on (fewer than those online under taskset
// or a container's CPU set), which is what nproc counts.
int CpusAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return int(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

TEST(Scripts, QxJobsSetsTheBuildJobs) {
  struct Case {
    const char* Setting;
    int Exit;
    std::string Output;
  };
  const Case cases[] = {
      {"QX_JOBS=3", 0, "3\n"},
      {"QX_JOBS=12", 0, "12\n"},
      {"QX_JOBS=0", 2, "QX_JOBS must be a whole number of build jobs, 1 or more, not '0'\n"},
      {"QX_JOBS=many", 2, "QX_JOBS must be a whole number of build jobs, 1 or more, not 'many'\n"},
      {"QX_JOBS=", 0, std::to_string(CpusAllowed()) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Setting);
    std::string output;
    // nproc also obeys the OpenMP thread settings; they are no CPUs.
    EXPECT_EQ(Shell(std::string("env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT ") + c.Setting +
                        " bash -c 'source " + Scripts + "/common.sh && echo \"$QX_JOBS\"' 2>&1",
                    output),
              c.Exit);
    EXPECT_EQ(output, c.Output);
  }
}

TEST(Scripts, PlayLocalWithoutATerminalSaysSoAndStops) {
  std::string output;
  EXPECT_EQ(Shell(Scripts + "/play-local </dev/null 2>&1 >/dev/null", output), 2);
  EXPECT_EQ(output,
            "play-local: standard output is not a terminal; run it in a terminal to play\n");
}

}  // namespace
