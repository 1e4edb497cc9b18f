#pragma once
// Question sets from outside (Open Trivia DB's JSON, CSV) into the question
// source: each question's texts as CP437, the question over its two lines,
// the right answer at a random place, and an account of what was left out.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// One question as the set gives it, its texts in UTF-8.
struct ForeignQuestion {
  std::string Position;  // where it stands in the set: "line 12", "results[3]"
  std::string Question, Correct;
  std::vector<std::string> Wrong;
  std::string Subject;  // the set's category, written as the question's subject comment
  bool Hard = false;    // the set calls it hard
  std::string Skip;     // why the set's own kind is not taken ("true/false"); empty otherwise
  std::string Fault;    // what makes the entry no question at all; empty otherwise
};

// Where a reader hands each question as it reads it, so that a large set
// is never held whole. A reader that fails may have handed some already.
using QuestionSink = std::function<void(ForeignQuestion&&)>;

// Open Trivia DB: the API's response object or its results list, its texts
// with HTML entities, or in its url3986 or base64 form (found from the
// texts themselves). False with a message when the text is not such JSON;
// then no question has been handed on.
bool ReadOpenTriviaJson(const std::string& text, const QuestionSink& take, std::string& error);
bool ReadOpenTriviaJson(const std::string& text, std::vector<ForeignQuestion>& questions,
                        std::string& error);

// CSV with the header question,correct,wrong1,wrong2,wrong3.
bool ReadQuestionCsv(const std::string& text, const QuestionSink& take, std::string& error);
bool ReadQuestionCsv(const std::string& text, std::vector<ForeignQuestion>& questions,
                     std::string& error);

struct ImportSummary {
  int Taken = 0;
  std::map<std::string, int> Skipped;  // count for each reason
  int Changed = 0;                     // characters written as their nearest ASCII
  int Unknown = 0;                     // of those, characters with no ASCII form, written as "?"
  // "POSITION: why" for the first few questions of each reason left out
  // (but those the set's kind excludes), and how many more were not named.
  std::vector<std::string> Problems;
  std::map<std::string, int> ProblemsNotNamed;
};

// Questions named in Problems for each reason; the rest are counted.
constexpr int ProblemsNamedPerReason = 3;

// One question after another into the question source, with the right
// answer put at a place drawn from the seed.
struct QuestionImporter {
  explicit QuestionImporter(uint32_t seed);
  // The question's source block (empty when it is left out), with a blank
  // line before every block but the first.
  std::string Take(const ForeignQuestion& question);
  ImportSummary Summary;
  std::mt19937 Random;
};

// The question source of every question that fits (ending with LF).
std::string ImportQuestions(const std::vector<ForeignQuestion>& questions, uint32_t seed,
                            ImportSummary& summary);

// "N more too long" for each reason whose questions were not all named.
std::vector<std::string> ProblemsNotNamedLines(const ImportSummary& summary);

// The summary as one line: taken, skipped and why, characters changed.
std::string ImportSummaryLine(const ImportSummary& summary);
