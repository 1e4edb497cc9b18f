// The subjects of a question source, read from the comment above each question.
#include "tools/question_subjects.h"

#include "platform/script/text_lines.h"
#include "text/nearest_cp437.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool SameSubject(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

QuestionSubject SubjectOfComment(const std::string& comment) {
  QuestionSubject subject;
  subject.Name = Trimmed(comment);
  const std::string mark = ", hard";
  const size_t at = subject.Name.size() >= mark.size() ? subject.Name.size() - mark.size() : 0;
  if (subject.Name.size() > mark.size() && SameSubject(subject.Name.substr(at), mark)) {
    subject.Hard = true;
    subject.Name = Trimmed(subject.Name.substr(0, at));
  }
  return subject;
}

// The blocks are found as the build finds them: blank lines (blanks and tabs
// only) end one, comment lines inside one belong to it.
std::vector<QuestionSubject> QuestionSubjects(const std::string& source) {
  std::vector<QuestionSubject> subjects;
  const std::string text = WithoutByteOrderMark(source);
  TextLines lines(text);
  std::string line, above;
  bool inBlock = false;
  while (lines.Next(line)) {
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    if (line.empty()) {
      inBlock = false;
      above.clear();
    } else if (line[0] == '#') {
      if (!inBlock) above = line.substr(1);
    } else if (!inBlock) {
      subjects.push_back(SubjectOfComment(above));
      inBlock = true;
    }
  }
  return subjects;
}

std::vector<SubjectCount> CountSubjects(const std::vector<QuestionSubject>& subjects) {
  std::vector<SubjectCount> counts;
  for (const QuestionSubject& subject : subjects) {
    SubjectCount* count = nullptr;
    for (SubjectCount& known : counts) {
      if (SameSubject(known.Name, subject.Name)) count = &known;
    }
    if (!count) count = &counts.emplace_back(SubjectCount{subject.Name});
    ++count->Questions;
    if (subject.Hard) ++count->Hard;
  }
  return counts;
}

std::string SubjectCountLine(const SubjectCount& count) {
  return (count.Name.empty() ? std::string("(no subject)") : count.Name) + ": " +
         std::to_string(count.Questions) + (count.Questions == 1 ? " question, " : " questions, ") +
         std::to_string(count.Hard) + " hard";
}

bool KeepSubjects(std::vector<QuestionRecord>& records,
                  const std::vector<QuestionSubject>& subjects,
                  const std::vector<std::string>& chosen, std::string& error) {
  auto isChosen = [&](const std::string& name) {
    for (const std::string& want : chosen) {
      if (SameSubject(name, want)) return true;
    }
    return false;
  };
  for (const std::string& want : chosen) {
    bool found = false;
    for (const QuestionSubject& subject : subjects)
      found = found || SameSubject(subject.Name, want);
    if (found) continue;
    std::string names;
    for (const SubjectCount& count : CountSubjects(subjects)) {
      if (!count.Name.empty()) names += (names.empty() ? " \"" : ", \"") + count.Name + "\"";
    }
    error = "no question of the subject \"" + want + "\"; " +
            (names.empty() ? "no question has a subject comment" : "the subjects are" + names);
    return false;
  }
  std::vector<QuestionRecord> kept;
  for (size_t i = 0; i < records.size() && i < subjects.size(); ++i) {
    if (isChosen(subjects[i].Name)) kept.push_back(records[i]);
  }
  records = std::move(kept);
  return true;
}
