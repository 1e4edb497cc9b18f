// Each line is put together first and then written with one write() on a
// descriptor opened with O_APPEND, so that lines from nodes sharing the
// file never mix and never overwrite each other.
#include "platform/host/core/sysop_log_file.h"
#include "platform/console/cp437.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/sysop_log.h"

namespace {

// A line longer than this is cut: one event is one readable line.
constexpr size_t MaxLogLine = 2000;
// What ends a line that a full disk or a size limit cut short, so that the
// next line starts on a line of its own.
constexpr std::string_view CutMark = " [cut]\n";
// Nodes hold the log's lock for one write; one that holds it longer (a
// stopped process) is not waited for past this.
constexpr int LockWaitMs = 1000;

int LogFd = -1;
bool LogReadable = false;  // the tail can be looked at
std::string NodeFolder;

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm local = {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool LockLog(short type) {
  for (int waited = 0;; ++waited) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(LogFd, F_OFD_SETLK, &lock) == 0) return true;
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited >= LockWaitMs) {
      return false;
    }
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// The log ends in the middle of a line: a write another node (or this one)
// had cut short by a full disk.
bool EndsInsideLine() {
  struct stat info = {};
  if (!LogReadable || fstat(LogFd, &info) != 0 || info.st_size == 0) return false;
  char last = '\n';
  return pread(LogFd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

// One write or none: a write cut short is not finished by a second, which
// could land after another node's line; it is ended with the cut mark.
// Returns the bytes written, -1 on an error.
long WriteOnce(std::string_view bytes) {
  ssize_t n;
  do {
    n = write(LogFd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  return n;
}

void WriteLogLine(const std::string& event) {
  std::string line = ControlBytesShown(Now() + " " + NodeFolder + " " + event);
  if (line.size() > MaxLogLine) {
    size_t cut = MaxLogLine - 3;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  line += '\n';
  // Under the lock, the test for a cut line before and the write are one
  // step for every node, so that only one of them ends that line.
  const bool locked = LockLog(F_WRLCK);
  if (EndsInsideLine()) line.insert(0, CutMark);
  const long n = WriteOnce(line);
  if (n > 0 && size_t(n) < line.size()) WriteOnce(CutMark);
  if (locked) LockLog(F_UNLCK);
}

// Opens the log to append, and to look at its tail where this user may
// read it.
int OpenLogFile(const std::string& path, bool& created) {
  // O_NONBLOCK: a FIFO with no reader fails here instead of hanging the node.
  const int flags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (int access : {O_RDWR, O_WRONLY}) {
    int fd = open(path.c_str(), access | flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), access | flags);
    if (fd >= 0 || (errno != EACCES && errno != EPERM)) return fd;
  }
  return -1;
}

// A new log in a folder its group may write is for the group's nodes:
// their group may append to it, whatever this node's umask.
void ShareWithFolderGroup(int fd, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat folderInfo = {}, info = {};
  if (stat(folder.c_str(), &folderInfo) != 0 || !(folderInfo.st_mode & S_IWGRP)) return;
  if (fstat(fd, &info) != 0) return;
  fchmod(fd, (info.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

}  // namespace

std::string ErrorReason(const std::string& line) {
  constexpr std::string_view Program = "quorixtg: ";
  std::string_view what(line);
  if (what.substr(0, Program.size()) == Program) what.remove_prefix(Program.size());
  return "error: " + std::string(what);
}

bool LogPathNamesNoFile(const std::string& path, std::string& error) {
  struct stat info = {};
  if (path.empty() || path.back() == '/' ||
      (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    error = "--log=" + path + ": " + std::strerror(EISDIR);
    return true;
  }
  return false;
}

bool OpenSysopLog(const std::string& path, std::string& error) {
  // A log line cut by a file-size limit must come back as a short count,
  // not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  bool created = false;
  int fd = OpenLogFile(path, created);
  if (fd < 0) {
    error = "--log=" + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = "--log=" + path + ": not a regular file";
    return false;
  }
  if (created) ShareWithFolderGroup(fd, path);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char* cwd = getcwd(nullptr, 0);
  NodeFolder = cwd ? cwd : ".";
  std::free(cwd);
  if (LogFd >= 0) close(LogFd);
  LogFd = fd;
  LogReadable = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
  SetSysopLogWriter(WriteLogLine);
  return true;
}
