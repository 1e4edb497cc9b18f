#pragma once
// A node directory, a clean door state on the virtual clock, every byte of
// the local screen collected, and a small agent that answers the door's
// prompts: for each prompt in turn it types its keys at set delays after
// the prompt appeared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/question_loop.h"

struct AgentKey {
  int DelayMs;  // after the prompt appeared
  uint8_t Key;
};
using PromptAnswer = std::vector<AgentKey>;

// Answers for the prompts from now on, in order; prompts beyond get nothing.
void SetAgentAnswers(std::vector<PromptAnswer> answers);
int PromptsSeen();
extern std::string ScreenOutput;

// One key typed half a second after the prompt; no key at all: a time-out.
PromptAnswer Typed(uint8_t key);
PromptAnswer NoAnswer();

QuestionRecord MakeRecord(const std::string& line1, const std::string& line2,
                          const std::vector<std::string>& answers, char key);
// Writes QUORIXTG.DAT and opens it as the door does.
void InstallQuestionFile(const std::vector<QuestionRecord>& records);
void InstallQuestionBytes(const std::string& bytes);

std::string ReadNodeFile(const std::string& name);
void WriteNodeFile(const std::string& name, const std::string& bytes);
bool NodeFileExists(const std::string& name);

class GameTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Dir;
  std::string OldDir;
};
