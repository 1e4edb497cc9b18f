// quorixtg-questions: builds the door's question file from its source text,
// dumps one back to source, and checks one for faults.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/question_source.h"

namespace {

const char* const Usage =
    "usage: quorixtg-questions build SOURCE -o FILE   question source (UTF-8) to a question file\n"
    "       quorixtg-questions dump FILE              a question file back to source, on stdout\n"
    "       quorixtg-questions check FILE             report every bad record of a question file\n";

// The whole file into bytes; false, with "NAME: cannot be read" said, when
// it cannot be had.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    if (!in.bad()) return true;
  }
  std::cerr << name << ": cannot be read\n";
  return false;
}

// Drops the half-written temporary file and says the output failed.
int WriteFailed(const std::string& temp, const std::string& output) {
  std::remove(temp.c_str());
  std::cerr << output << ": cannot be written\n";
  return 1;
}

int Build(const std::string& source, const std::string& output) {
  std::string text;
  if (!ReadWholeFile(source, text)) return 1;
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems, warnings;
  const bool built = ParseQuestionSource(text, records, problems, warnings);
  for (const std::vector<QuestionProblem>* list : {&problems, &warnings}) {
    for (const QuestionProblem& p : *list) {
      std::cerr << source << ":" << p.Line << ":";
      if (p.Column > 0) std::cerr << p.Column << ":";
      std::cerr << " " << p.What << "\n";
    }
  }
  if (!built) return 1;
  // Written beside the target and renamed, so a failed write leaves no file.
  const std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()),
              std::streamsize(records.size() * QuestionRecordSize));
    out.close();
    if (!out) return WriteFailed(temp, output);
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) return WriteFailed(temp, output);
  return 0;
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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "build" && argc == 5 && std::string(argv[3]) == "-o")
    return Build(argv[2], argv[4]);
  if (command == "dump" && argc == 3) return Dump(argv[2]);
  if (command == "check" && argc == 3) return Check(argv[2]);
  if (command == "-h" || command == "--help") {
    std::cout << Usage;
    return 0;
  }
  std::cerr << Usage;
  return 2;
}
