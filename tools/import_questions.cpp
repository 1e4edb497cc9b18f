// Foreign questions into the question source: texts to CP437, the fit into
// the door's fields, the right answer's place, the summary.
#include <algorithm>
#include <random>

#include "platform/console/cp437.h"
#include "text/nearest_cp437.h"
#include "tools/question_import.h"
#include "tools/question_source.h"

namespace {

constexpr size_t QuestionWidth = 60;
constexpr size_t AnswerWidth = 30;

// A text as CP437 with its blanks gathered: the ends trimmed, each run of
// blanks, tabs, line ends and no-break spaces one blank.
struct Converted {
  std::string Bytes;
  int Changed = 0, Unknown = 0;
  bool Malformed = false;
};

Converted Convert(const std::string& utf8) {
  const Cp437Conversion conversion = NearestCp437(utf8);
  Converted out;
  out.Changed = conversion.Changed;
  out.Unknown = conversion.Unknown;
  out.Malformed = conversion.Malformed > 0;
  for (const char c : conversion.Bytes) {
    if (c != ' ' && uint8_t(c) != 0xFF) {
      out.Bytes += c;
    } else if (!out.Bytes.empty() && out.Bytes.back() != ' ') {
      out.Bytes += ' ';
    }
  }
  if (!out.Bytes.empty() && out.Bytes.back() == ' ') out.Bytes.pop_back();
  return out;
}

bool IsMarker(char c) {
  return c == '\\' || c == ';';
}

// The question over the door's two lines, broken at the last blank that
// lets both fit and does not start the second line with a marker (the door
// would hide that line); false when no break does.
bool SplitQuestion(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  if (text.size() <= QuestionWidth) {
    lines.push_back(text);
    return true;
  }
  for (size_t i = std::min(QuestionWidth, text.size() - 1); i > 0; --i) {
    if (text.size() - i - 1 > QuestionWidth) break;  // further left the second line only grows
    if (text[i] != ' ' || IsMarker(text[i + 1])) continue;
    lines.push_back(text.substr(0, i));
    lines.push_back(text.substr(i + 1));
    return true;
  }
  return false;
}

std::string Quoted(const std::string& cp437) {
  return "\"" + Cp437ToUtf8(cp437) + "\"";
}

// Why a question cannot be taken as it stands, with the message for the
// sysop (empty for none); the lines and answers when it can.
struct Fitted {
  std::string Reason, Message;
  std::vector<std::string> Lines;
  std::string Answers[4];  // the right one first
  int Changed = 0, Unknown = 0;
};

Fitted Fit(const ForeignQuestion& question) {
  Fitted fit;
  auto refuse = [&](const std::string& reason, const std::string& message) {
    fit.Reason = reason;
    fit.Message = message;
    return fit;
  };
  if (question.Wrong.size() != 3) {
    return refuse("not four answers", std::to_string(question.Wrong.size() + 1) +
                                          " answers, where the door shows four");
  }
  const std::string* texts[5] = {&question.Question, &question.Correct, &question.Wrong[0],
                                 &question.Wrong[1], &question.Wrong[2]};
  Converted converted[5];
  for (int i = 0; i < 5; ++i) {
    converted[i] = Convert(*texts[i]);
    fit.Changed += converted[i].Changed;
    fit.Unknown += converted[i].Unknown;
    const std::string what = i == 0 ? "the question" : "answer " + Quoted(converted[i].Bytes);
    if (converted[i].Malformed) return refuse("not UTF-8", what + " is not UTF-8 text");
    if (converted[i].Bytes.empty())
      return refuse("with an empty text", i == 0 ? "the question is empty" : "an answer is empty");
    if (i > 0 && converted[i].Bytes.size() > AnswerWidth) {
      return refuse("too long", what + " is " + std::to_string(converted[i].Bytes.size()) +
                                    " characters long, at most 30 fit");
    }
    if (i > 0) fit.Answers[i - 1] = converted[i].Bytes;
  }
  // Two choices that read alike, one right and one wrong, cannot be told
  // apart by the caller (the nearest ASCII can make them so).
  for (int i = 1; i < 4; ++i) {
    if (fit.Answers[i] == fit.Answers[0]) {
      return refuse("with the right answer among the wrong",
                    "the right answer " + Quoted(fit.Answers[0]) + " is also a wrong one");
    }
  }
  const std::string& text = converted[0].Bytes;
  if (IsMarker(text[0])) {
    return refuse("hidden by a leading \\ or ;",
                  "the question begins with " + text.substr(0, 1) + ", which hides it");
  }
  if (!SplitQuestion(text, fit.Lines)) {
    const std::string length =
        "the question is " + std::to_string(text.size()) + " characters long";
    return refuse("too long", text.size() > 2 * QuestionWidth
                                  ? length + "; two lines of 60 hold at most 120"
                                  : length +
                                        " and no break between words fits it into two lines"
                                        " of 60");
  }
  return fit;
}

// "# Science: Computers, hard": the subject on one comment line, its
// blanks, tabs and line ends gathered into single blanks.
std::string SubjectComment(const std::string& subject, bool hard) {
  std::string name;
  for (const char c : subject) {
    const bool blank = uint8_t(c) < 0x20 || c == ' ' || c == 0x7F;
    if (!blank) {
      name += c;
    } else if (!name.empty() && name.back() != ' ') {
      name += ' ';
    }
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "";
  return "# " + name + (hard ? ", hard" : "") + "\n";
}

}  // namespace

QuestionImporter::QuestionImporter(uint32_t seed) : Random(seed) {}

std::string QuestionImporter::Take(const ForeignQuestion& question) {
  ImportSummary& summary = Summary;
  if (!question.Skip.empty()) {
    ++summary.Skipped[question.Skip];
    return "";
  }
  Fitted fit;
  if (question.Fault.empty()) {
    fit = Fit(question);
  } else {
    fit.Reason = "not a question";
    fit.Message = question.Fault;
  }
  if (fit.Reason.empty() && summary.Taken >= MaxQuestionRecords) {
    fit.Reason = "past the 32767 a file holds";
  }
  if (!fit.Reason.empty()) {
    // A few of each reason are named; a set of millions must not give
    // millions of lines.
    const int seen = ++summary.Skipped[fit.Reason];
    if (fit.Message.empty()) return "";
    if (seen - summary.ProblemsNotNamed[fit.Reason] <= ProblemsNamedPerReason) {
      summary.Problems.push_back(question.Position + ": " + fit.Message);
    } else {
      ++summary.ProblemsNotNamed[fit.Reason];
    }
    return "";
  }
  // 2^32 is a multiple of 4, so the place is drawn evenly.
  const int right = int(Random() % 4);
  std::string answers[4];
  for (int n = 0, wrong = 1; n < 4; ++n)
    answers[n] = n == right ? fit.Answers[0] : fit.Answers[wrong++];
  std::string source;
  if (summary.Taken > 0) source += "\n";
  // The subject comment stands right above the question, where build
  // --subject looks; the place in the set closes the question.
  if (!question.Subject.empty()) source += SubjectComment(question.Subject, question.Hard);
  for (const std::string& line : fit.Lines) source += "Q " + QuestionSourceText(line) + "\n";
  for (int n = 0; n < 4; ++n) {
    source += std::to_string(n + 1) + " " + QuestionSourceText(answers[n]) + "\n";
  }
  source += "A " + std::to_string(right + 1) + "\n";
  source += "# " + question.Position + "\n";
  ++summary.Taken;
  summary.Changed += fit.Changed;
  summary.Unknown += fit.Unknown;
  return source;
}

std::string ImportQuestions(const std::vector<ForeignQuestion>& questions, uint32_t seed,
                            ImportSummary& summary) {
  QuestionImporter importer(seed);
  std::string source;
  for (const ForeignQuestion& question : questions) source += importer.Take(question);
  summary = importer.Summary;
  return source;
}

std::vector<std::string> ProblemsNotNamedLines(const ImportSummary& summary) {
  std::vector<std::string> lines;
  for (const auto& [reason, count] : summary.ProblemsNotNamed) {
    if (count > 0) {
      lines.push_back(std::to_string(count) + " more left out and not named (" + reason + ")");
    }
  }
  return lines;
}

std::string ImportSummaryLine(const ImportSummary& summary) {
  int skipped = 0;
  std::string why;
  for (const auto& [reason, count] : summary.Skipped) {
    skipped += count;
    why += (why.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
  }
  std::string line = std::to_string(summary.Taken) + " taken, ";
  line += skipped == 0 ? "none skipped" : std::to_string(skipped) + " skipped (" + why + ")";
  line += "; ";
  const int changed = summary.Changed + summary.Unknown;
  if (changed == 0) {
    line += "no character changed";
  } else {
    line += std::to_string(changed) + (changed == 1 ? " character" : " characters") +
            " changed to the nearest ASCII";
    if (summary.Unknown > 0) line += " (" + std::to_string(summary.Unknown) + " with none, as ?)";
  }
  return line;
}
