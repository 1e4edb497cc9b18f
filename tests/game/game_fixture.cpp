#include "game_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "game/door_files.h"
#include "game/top_ten.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/dos/files.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/random.h"
#include "tests/support/door_reset.h"

std::string ScreenOutput;

namespace {

struct Agent {
  std::vector<PromptAnswer> Answers;
  int Prompts = 0;    // prompts the screen has shown
  int Scheduled = 0;  // prompts whose keys are planned
  std::vector<std::pair<int64_t, uint8_t>> Due;
};
Agent TheAgent;

bool EndsWith(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void Tap(uint8_t ch) {
  ScreenOutput += char(ch);
  if (EndsWith(ScreenOutput, "]? ") || EndsWith(ScreenOutput, "[y/n] ") ||
      EndsWith(ScreenOutput, "continue ")) {
    ++TheAgent.Prompts;
  }
}

bool Pump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  while (TheAgent.Scheduled < TheAgent.Prompts) {
    if (size_t(TheAgent.Scheduled) < TheAgent.Answers.size()) {
      for (const AgentKey& k : TheAgent.Answers[TheAgent.Scheduled]) {
        TheAgent.Due.push_back({ClockMillis() + k.DelayMs, k.Key});
      }
    }
    ++TheAgent.Scheduled;
  }
  bool pushed = false;
  for (size_t i = 0; i < TheAgent.Due.size();) {
    if (TheAgent.Due[i].first <= ClockMillis()) {
      PushKey(TheAgent.Due[i].second, 0);
      TheAgent.Due.erase(TheAgent.Due.begin() + long(i));
      pushed = true;
    } else {
      ++i;
    }
  }
  return pushed;
}

}  // namespace

void SetAgentAnswers(std::vector<PromptAnswer> answers) {
  TheAgent.Answers = std::move(answers);
  TheAgent.Prompts = TheAgent.Scheduled = 0;
}
int PromptsSeen() {
  // Counted from the last SetAgentAnswers.
  return TheAgent.Prompts;
}
PromptAnswer Typed(uint8_t key) {
  return {{500, key}};
}
PromptAnswer NoAnswer() {
  return {};
}

QuestionRecord MakeRecord(const std::string& line1, const std::string& line2,
                          const std::vector<std::string>& answers, char key) {
  QuestionRecord record;
  std::memset(&record, 0, sizeof record);
  auto put = [](uint8_t& length, uint8_t* chars, const std::string& text, size_t width) {
    length = uint8_t(text.size());
    std::memcpy(chars, text.data(), std::min(text.size(), width));
  };
  put(record.QuestionLines[0].Length, record.QuestionLines[0].Chars, line1, 60);
  put(record.QuestionLines[1].Length, record.QuestionLines[1].Chars, line2, 60);
  for (int n = 0; n < 4; ++n)
    put(record.Answers[n].Length, record.Answers[n].Chars, answers[n], 30);
  record.CorrectKey = uint8_t(key);
  return record;
}

void InstallQuestionBytes(const std::string& bytes) {
  WriteNodeFile("QUORIXTG.DAT", bytes);
  uint16_t handle = NoHandle;
  ASSERT_EQ(DosOpen("QUORIXTG.DAT", 0x20, handle), 0);
  QuestionFileHandle = handle;
  DoorState.LastQuestion = int16_t(int32_t(bytes.size() / QuestionRecordSize) - 1);
}

void InstallQuestionFile(const std::vector<QuestionRecord>& records) {
  InstallQuestionBytes(std::string(reinterpret_cast<const char*>(records.data()),
                                   records.size() * QuestionRecordSize));
}

std::string ReadNodeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteNodeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}
bool NodeFileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

void GameTest::SetUp() {
  char pattern[] = "/tmp/qx_game_XXXXXX";
  Dir = mkdtemp(pattern);
  OldDir = std::filesystem::current_path().string();
  std::filesystem::current_path(Dir);
  ResetDoorForTest();
  UseVirtualClock(12 * 3600, 2026, 12, 22);
  SetRandomSeed(7);
  Randomize();
  ScreenOutput.clear();
  TheAgent = Agent{};
  SetScreenTap(Tap);
  SetHostPump(Pump);
  SetLocalPlay();
  BindSharedTextFile(TopTenFile, "QUORIXTG.TOP");
  ClearTopTen();
  QuestionFileHandle = NoHandle;
}

void GameTest::TearDown() {
  SetScreenTap(nullptr);
  SetHostPump(nullptr);
  CloseAllDosHandles();
  TopTenFile.Handle = NoHandle;
  TopTenFile.Mode = TextFileMode::Closed;
  QuestionFileHandle = NoHandle;
  ResetClock();
  std::filesystem::current_path(OldDir);
  std::error_code ignored;
  std::filesystem::remove_all(Dir, ignored);
}
