#pragma once
// The subject comment that opens a question in the source ("# Geography",
// "# Geography, hard" for one meant for the well-read): the subject of each
// question, the questions of chosen subjects, and the count of each.
#include <string>
#include <vector>

#include "game/question_loop.h"

struct QuestionSubject {
  std::string Name;  // empty when no comment stands right above the question
  bool Hard = false;
};

// The subject comment of a comment line's text (after the '#').
QuestionSubject SubjectOfComment(const std::string& comment);

// The subject of each question of a source, in order: the last comment line
// right above the question's first line (no blank line between). One for
// each question the build makes of the source.
std::vector<QuestionSubject> QuestionSubjects(const std::string& source);

// Subject names compare without ASCII case.
bool SameSubject(const std::string& a, const std::string& b);

struct SubjectCount {
  std::string Name;
  int Questions = 0, Hard = 0;
};
// Each subject with its questions and hard ones, in the order the source
// first names them.
std::vector<SubjectCount> CountSubjects(const std::vector<QuestionSubject>& subjects);

// "Geography: 93 questions, 30 hard"; "(no subject)" for questions without one.
std::string SubjectCountLine(const SubjectCount& count);

// Keeps the records (one for each of subjects, in order) of the chosen
// subjects only; false, with why and the records as they were, when a
// chosen subject has no question.
bool KeepSubjects(std::vector<QuestionRecord>& records,
                  const std::vector<QuestionSubject>& subjects,
                  const std::vector<std::string>& chosen, std::string& error);
