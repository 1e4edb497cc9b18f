// The question importer's peak memory against the size of its input: a
// 30 MB CSV of short rows, 30 MB of Open Trivia DB entries, and a 30 MB
// JSON list of numbers (each entry no question, so each one is a problem
// to report), each run through
// quorixtg-questions import as a sysop would, its peak RSS read with wait4.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t InputBytes = 30u << 20;
// Peak memory within this multiple of the input.
constexpr double GoalMultiple = 4.0;

std::string CsvOfRows() {
  std::string text = "question,correct,wrong1,wrong2,wrong3\n";
  for (long i = 0; text.size() < InputBytes; ++i) {
    text += "Q" + std::to_string(i) + "?,right,wrong,also wrong,not right\n";
  }
  return text;
}

std::string JsonOfQuestions() {
  std::string text = "{\"response_code\":0,\"results\":[";
  for (long i = 0; text.size() < InputBytes; ++i) {
    text +=
        "{\"type\":\"multiple\",\"difficulty\":\"easy\",\"category\":\"General\","
        "\"question\":\"Which of these is question number " +
        std::to_string(i) +
        "?\",\"correct_answer\":\"This one\",\"incorrect_answers\":"
        "[\"That one\",\"Another\",\"None of them\"]},";
  }
  text.back() = ']';
  return text + "}";
}

std::string JsonOfNumbers() {
  std::string text = "[";
  for (long i = 0; text.size() < InputBytes; ++i) text += std::to_string(i) + ",";
  text.back() = ']';
  return text;
}

// The import's peak RSS in KiB and the lines it wrote on standard error;
// -1 when it did not run.
long PeakKib(const std::string& set, const std::string& output, long& errorLines) {
  const std::string errors = output + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    dup2(err, 2);
    dup2(null, 1);
    execl(QX_BINARY_DIR "/tools/quorixtg-questions", "quorixtg-questions", "import", set.c_str(),
          "-o", output.c_str(), "--seed=1", nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  errorLines = 0;
  std::ifstream in(errors);
  for (std::string line; std::getline(in, line);) ++errorLines;
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return usage.ru_maxrss;
}

void Row(const char* setup, const std::string& text, const std::string& dir) {
  const std::string set = dir + "/set", output = dir + "/out.txt";
  std::ofstream(set, std::ios::binary) << text;
  long errorLines = 0;
  const long kib = PeakKib(set, output, errorLines);
  const double inputMib = double(text.size()) / (1 << 20), peakMib = double(kib) / 1024;
  const double multiple = kib > 0 ? peakMib / inputMib : 0;
  char value[64], reference[64], ratio[32], goal[64];
  std::snprintf(value, sizeof value, "%.1f MiB, %ld lines on stderr", peakMib, errorLines);
  std::snprintf(reference, sizeof reference, "input %.1f MiB", inputMib);
  std::snprintf(ratio, sizeof ratio, "%.2fx", multiple);
  std::snprintf(goal, sizeof goal, "< %.0fx the input, <= 20 lines", GoalMultiple);
  const bool met = kib > 0 && multiple < GoalMultiple && errorLines <= 20;
  std::printf("ROW\t%s\tpeak RSS of quorixtg-questions import (ru_maxrss)\t%s\t%s\t%s\t%s\t%s\n",
              setup, value, reference, ratio, goal, met ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/qx-bench-import-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  Row("CSV of short rows", CsvOfRows(), dir);
  Row("JSON of multiple-choice entries", JsonOfQuestions(), dir);
  Row("JSON list of numbers", JsonOfNumbers(), dir);
  std::filesystem::remove_all(dir);
  return 0;
}
