// The nearest ASCII for the door: quorixtg-nearest-ascii, which links ICU,
// is run for a name's runs and waited for. A node maps no ICU of its own
// (1.6 MiB of resident pages and 150 kB of relocated data a process); the
// few names that need it pay ICU's start in the helper (about 30 ms). The
// helper is looked for beside the running program (the build tree), then in
// the installed libexec folder.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // memfd_create
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/nearest_ascii.h"

extern char** environ;

namespace {

constexpr const char* HelperName = "quorixtg-nearest-ascii";

std::string HelperPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string beside(self, static_cast<size_t>(n));
    beside.erase(beside.find_last_of('/') + 1);
    beside += HelperName;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return std::string(QX_LIBEXEC_DIR) + "/" + HelperName;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The helper's answer for the runs, each ended by a NUL both ways (a run
// holds none: controls never reach it), given as its standard input from
// memory so that neither side waits for the other; why says what failed.
bool AskHelper(const std::string& helper, const std::vector<std::string>& runs,
               std::vector<std::string>& ascii, std::string& why) {
  std::string texts;
  for (const std::string& run : runs) texts += run + '\0';
  const int input = memfd_create("nearest-ascii", MFD_CLOEXEC);
  int output[2] = {-1, -1};
  if (input < 0 || !WriteAll(input, texts) || lseek(input, 0, SEEK_SET) != 0 ||
      pipe2(output, O_CLOEXEC) != 0) {
    why = strerror(errno);
    if (input >= 0) close(input);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // Nothing else of the door's, the caller's line least of all.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  char* argv[] = {const_cast<char*>(HelperName), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input);
  close(output[1]);
  std::string got;
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(output[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  close(output[0]);
  if (spawned != 0) {
    why = strerror(spawned);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "it failed";
    return false;
  }
  std::vector<std::string> answers;
  for (size_t at = 0; at < got.size();) {
    const size_t end = got.find('\0', at);
    if (end == std::string::npos) break;
    answers.push_back(got.substr(at, end - at));
    at = end + 1;
  }
  if (answers.size() != runs.size()) {
    why = "it answered " + std::to_string(answers.size()) + " of " + std::to_string(runs.size()) +
          " texts";
    return false;
  }
  ascii = answers;
  return true;
}

}  // namespace

bool NearestAscii(const std::vector<std::string>& runs, std::vector<std::string>& ascii) {
  static const std::string helper = HelperPath();
  static bool told = false;  // a missing helper is said once
  std::string why;
  if (AskHelper(helper, runs, ascii, why)) return true;
  if (!told) {
    std::fprintf(stderr,
                 "quorixtg: no nearest ASCII for characters code page 437 lacks (%s: %s); "
                 "they are shown as \"?\"\n",
                 helper.c_str(), why.c_str());
    told = true;
  }
  return false;
}
