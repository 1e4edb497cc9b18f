// quorixtg-questions: builds the door's question file from its source text,
// dumps one back to source, checks one for faults, and imports question
// sets from outside into the source.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "text/nearest_cp437.h"
#include "text/write_whole.h"
#include "tools/question_import.h"
#include "tools/question_source.h"
#include "tools/question_subjects.h"

namespace {

const char* const Usage =
    "usage: quorixtg-questions build SOURCE -o FILE [--subject NAME]...\n"
    "                  question source (UTF-8) to a question file, of only those subjects\n"
    "       quorixtg-questions subjects SOURCE        the subjects of a source, with counts\n"
    "       quorixtg-questions dump FILE              a question file back to source, on stdout\n"
    "       quorixtg-questions check FILE             report every bad record of a question file\n"
    "       quorixtg-questions import SET [-o SOURCE] [--seed=N]\n"
    "                  an Open Trivia DB JSON or a CSV question set to source (stdout without "
    "-o)\n"
    "       quorixtg-questions --help | --version\n";

// More than any question file, source or set: 64 MiB holds over 270,000
// records. A device such as /dev/zero would otherwise be read until memory
// runs out; a pipe (a set fetched with <(curl ...)) is read within it.
constexpr size_t MaxInputBytes = size_t(64) << 20;

// The whole file into bytes; false, with why said, when it cannot be had:
// a directory, a file past the bound, one that cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) {
    std::cerr << name << ": a directory, not a file\n";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  bytes.clear();
  char buffer[65536];
  while (in && bytes.size() <= MaxInputBytes) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, size_t(in.gcount()));
  }
  if (bytes.size() > MaxInputBytes) {
    std::cerr << name << ": larger than 64 MiB, more than a question file or set holds\n";
    return false;
  }
  if (in.bad() || (!in.eof() && in.fail())) {
    std::cerr << name << ": cannot be read\n";
    return false;
  }
  return true;
}

// The file goes beside the target first and is put in its place whole
// (never through a link planted at the temporary name); a device or FIFO
// is written into as it is.
int WriteWholeFile(const std::string& output, const char* bytes, size_t size) {
  std::string error;
  if (WriteFileWhole(output, std::string(bytes, size), error)) return 0;
  std::cerr << error << "\n" << output << ": cannot be written\n";
  return 1;
}

// Reads and parses a source, every problem and warning said with its line;
// false when it cannot be built.
bool ReadSource(const std::string& source, std::string& text,
                std::vector<QuestionRecord>& records) {
  if (!ReadWholeFile(source, text)) return false;
  std::vector<QuestionProblem> problems, warnings;
  const bool built = ParseQuestionSource(text, records, problems, warnings);
  for (const std::vector<QuestionProblem>* list : {&problems, &warnings}) {
    for (const QuestionProblem& p : *list) {
      std::cerr << source << ":" << p.Line << ":";
      if (p.Column > 0) std::cerr << p.Column << ":";
      std::cerr << " " << p.What << "\n";
    }
  }
  return built;
}

int Build(const std::string& source, const std::string& output,
          const std::vector<std::string>& subjects) {
  std::string text, error;
  std::vector<QuestionRecord> records;
  if (!ReadSource(source, text, records)) return 1;
  if (!subjects.empty() && !KeepSubjects(records, QuestionSubjects(text), subjects, error)) {
    std::cerr << source << ": " << error << "\n";
    return 1;
  }
  return WriteWholeFile(output, reinterpret_cast<const char*>(records.data()),
                        records.size() * QuestionRecordSize);
}

// build SOURCE -o FILE [--subject NAME]..., the options in any order.
int BuildCommand(int argc, char** argv) {
  std::string source, output;
  std::vector<std::string> subjects;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc && output.empty()) {
      output = argv[++i];
    } else if (arg == "--subject" && i + 1 < argc && argv[i + 1][0] != '\0') {
      subjects.emplace_back(argv[++i]);
    } else if (source.empty() && !arg.empty() && arg[0] != '-') {
      source = arg;
    } else {
      std::cerr << Usage;
      return 2;
    }
  }
  if (source.empty() || output.empty()) {
    std::cerr << Usage;
    return 2;
  }
  return Build(source, output, subjects);
}

int Subjects(const std::string& source) {
  std::string text;
  std::vector<QuestionRecord> records;
  if (!ReadSource(source, text, records)) return 1;
  const std::vector<SubjectCount> counts = CountSubjects(QuestionSubjects(text));
  for (const SubjectCount& count : counts) std::cout << SubjectCountLine(count) << "\n";
  std::cout << records.size() << (records.size() == 1 ? " question in " : " questions in ")
            << counts.size() << (counts.size() == 1 ? " subject\n" : " subjects\n");
  return std::cout.flush().good() ? 0 : 1;
}

int Dump(const std::string& file) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return 1;
  const std::vector<QuestionRecord> records = SplitQuestionFile(bytes);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) std::cout << "\n";
    std::cout << FormatQuestionRecord(records[i]);
  }
  if (bytes.size() % QuestionRecordSize) {
    std::cout << "\n# " << bytes.size() % QuestionRecordSize
              << " bytes after the last whole record are left out\n";
  }
  return std::cout.good() ? 0 : 1;
}

int Check(const std::string& file) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return 1;
  const std::vector<QuestionProblem> problems = CheckQuestionFile(bytes);
  for (const QuestionProblem& p : problems) {
    std::cerr << file << ": record " << p.Line << ": " << p.What << "\n";
  }
  if (!problems.empty()) return 1;
  const std::vector<QuestionRecord> records = SplitQuestionFile(bytes);
  for (size_t i = 0; i < records.size(); ++i) {
    for (const EmptyText& empty : EmptyTexts(records[i])) {
      std::cerr << file << ": record " << i << ": " << empty.What << "\n";
    }
  }
  std::cout << file << ": " << records.size() << " records, all sound\n";
  return 0;
}

// A set is JSON when it starts (after blanks and a byte order mark) with
// an object or a list; anything else is read as CSV.
bool LooksLikeJson(const std::string& text) {
  const std::string plain = WithoutByteOrderMark(text);
  const size_t first = plain.find_first_not_of(" \t\r\n");
  return first != std::string::npos && (plain[first] == '{' || plain[first] == '[');
}

int Import(const std::string& set, const std::string& output, bool seeded, uint32_t seed) {
  std::string text, error;
  if (!ReadWholeFile(set, text)) return 1;
  if (!seeded) seed = std::random_device()();
  // Each question goes into the source as it is read: a set of millions of
  // entries is never held as questions.
  QuestionImporter importer(seed);
  std::string source = "# imported from " + set + " by quorixtg-questions import\n\n";
  const QuestionSink take = [&](ForeignQuestion&& q) { source += importer.Take(q); };
  const bool read = LooksLikeJson(text) ? ReadOpenTriviaJson(text, take, error)
                                        : ReadQuestionCsv(text, take, error);
  if (!read) {
    std::cerr << set << ": " << error << "\n";
    return 1;
  }
  const ImportSummary& summary = importer.Summary;
  for (const std::string& problem : summary.Problems) std::cerr << set << ": " << problem << "\n";
  for (const std::string& more : ProblemsNotNamedLines(summary)) {
    std::cerr << set << ": " << more << "\n";
  }
  std::cerr << set << ": " << ImportSummaryLine(summary) << "\n";
  if (summary.Taken == 0) {
    std::cerr << set << ": no question to write\n";
    return 1;
  }
  if (!output.empty()) return WriteWholeFile(output, source.data(), source.size());
  std::cout << source;
  return std::cout.flush().good() ? 0 : 1;
}

bool ReadSeed(const char* number, const char* end, uint32_t& seed) {
  const std::from_chars_result read = std::from_chars(number, end, seed);
  return read.ec == std::errc() && read.ptr == end;
}

// import SET [-o SOURCE] [--seed=N], the options in any order.
int ImportCommand(int argc, char** argv) {
  std::string set, output;
  bool seeded = false;
  uint32_t seed = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* number = arg.c_str() + 7;
    const char* end = arg.c_str() + arg.size();
    if (arg == "-o" && i + 1 < argc && output.empty()) {
      output = argv[++i];
    } else if (arg.rfind("--seed=", 0) == 0 && end > number && ReadSeed(number, end, seed)) {
      seeded = true;
    } else if (set.empty() && !arg.empty() && arg[0] != '-') {
      set = arg;
    } else {
      std::cerr << Usage;
      return 2;
    }
  }
  if (set.empty()) {
    std::cerr << Usage;
    return 2;
  }
  return Import(set, output, seeded, seed);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "build") return BuildCommand(argc, argv);
  if (command == "subjects" && argc == 3) return Subjects(argv[2]);
  if (command == "dump" && argc == 3) return Dump(argv[2]);
  if (command == "check" && argc == 3) return Check(argv[2]);
  if (command == "import") return ImportCommand(argc, argv);
  if (command == "-h" || command == "--help") {
    std::cout << Usage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "quorixtg-questions " QX_VERSION "\n";
    return 0;
  }
  std::cerr << Usage;
  return 2;
}
