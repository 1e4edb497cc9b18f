#include "tests/faults/phases.h"

#include <chrono>
#include <thread>

namespace {

// Twenty answers, turning through the four keys so that some are right.
constexpr int Answers = 20;

char AnswerKey(int i) {
  return static_cast<char>('1' + i % 4);
}

void AfterPrompt() {
  // The door discards typed-ahead keys once its prompt is out.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::ColourQuestion:
      return "colour question";
    case Phase::QuestionWait:
      return "question wait";
    case Phase::MidScreen:
      return "mid-screen";
    case Phase::TopTenEnter:
      return "top-ten ENTER prompt";
  }
  return "?";
}

int PhaseRate(Phase phase) {
  return phase == Phase::MidScreen ? 1200 : 38400;
}

std::string PhaseLineFlags(Phase phase) {
  return phase == Phase::MidScreen ? ",raw,pace" : ",raw";
}

bool CallerReaches(TcpCaller& caller, Phase phase) {
  if (phase == Phase::MidScreen) return caller.ReadUntil("Top Ten Review");
  if (!caller.ReadUntil("[y/n]")) return false;
  if (phase == Phase::ColourQuestion) return true;
  AfterPrompt();
  caller.Send("n");
  if (!caller.ReadUntil("Enter Answer")) return false;
  if (phase == Phase::QuestionWait) return true;
  for (int i = 0; i < Answers; ++i) {
    AfterPrompt();
    caller.Send(std::string(1, AnswerKey(i)));
    if (!caller.ReadUntil("Enter Answer")) return false;
  }
  AfterPrompt();
  caller.Send("q");
  return caller.ReadUntil("ENTER key");
}

std::string KeysToReach(Phase phase, const std::string& marker) {
  std::string s;
  if (phase == Phase::MidScreen) return "expect Top Ten Review\nscreen " + marker + "\n";
  s += "expect [y/n]\n";
  if (phase != Phase::ColourQuestion) {
    s += "send n\nexpect Enter Answer\n";
    if (phase == Phase::TopTenEnter) {
      for (int i = 0; i < Answers; ++i)
        s += "send " + std::string(1, AnswerKey(i)) + "\nexpect Enter Answer\n";
      s += "send q\nexpect ENTER key\n";
    }
  }
  return s + "screen " + marker + "\n";
}
