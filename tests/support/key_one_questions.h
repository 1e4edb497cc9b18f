#pragma once
// A question file for games whose score the keys decide.
#include <string>

// 30 questions whose right answer is always 1, built once with the question
// tool; empty when the tool could not build it.
const std::string& KeyOneQuestions();
