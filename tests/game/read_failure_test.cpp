// Failed reads in the game: a question record that cannot be read is
// passed over for the next one; the top-ten list that cannot be read
// during the update is the fatal stop, and neither file changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/door_state.h"
#include "game/door_files.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "game_fixture.h"
#include "platform/dos/exit.h"
#include "platform/dos/sysop_log.h"
#include "tests/support/file_faults.h"

namespace {

using ReadFailure = GameTest;

std::vector<QuestionRecord> FiveRecords() {
  std::vector<QuestionRecord> records;
  for (int i = 0; i < 5; ++i) {
    records.push_back(MakeRecord("Q" + std::to_string(i), "", {"a", "b", "c", "d"}, '1'));
  }
  return records;
}

TEST_F(ReadFailure, AQuestionRecordThatCannotBeReadIsPassedOver) {
  FileFaults faults;
  faults.Add({FileCall::Read, "QUORIXTG.DAT", 1});
  InstallQuestionFile(FiveRecords());
  RecordIndex = 1;
  QuestionRecord record{};
  ASSERT_TRUE(FetchNextQuestion(record));
  EXPECT_EQ(RecordIndex, 3);
  const QuestionText60& line = record.QuestionLines[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.Chars), line.Length), "Q3");
}

TEST_F(ReadFailure, AQuestionFileNoRecordOfWhichReadsEndsTheFetchOnce) {
  FileFaults faults;
  faults.Add({FileCall::Read, "QUORIXTG.DAT", 1, EveryCall});
  InstallQuestionFile(FiveRecords());
  QuestionRecord record{};
  EXPECT_FALSE(FetchNextQuestion(record));
  EXPECT_EQ(faults.Calls(FileCall::Read, "QUORIXTG.DAT"), 5) << "each record tried once";
}

TEST_F(ReadFailure, TheListUnreadableDuringTheUpdateStopsTheDoorAndChangesNothing) {
  std::string list =
      ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<\r\n"
      "             - Top Ten Review -\r\n";
  for (int k = 0; k < 10; ++k) list += " 10% ...........................OLD..12-22-26\r\n";
  WriteNodeFile("QUORIXTG.TOP", list);
  WriteNodeFile("QUORIXTG.CLR", "old bulletin");
  ShowTopTen(false);
  TopTenEntries[10] = BuildTopTenEntry(90, "NEW");
  TopTenPercents[10] = 90;
  for (int failing : {1, 3}) {
    SCOPED_TRACE("read " + std::to_string(failing));
    FileFaults faults;
    faults.Add({FileCall::Read, "QUORIXTG.TOP", failing});
    // The sysop's log, on standard error here: the congratulated entry's
    // verdict comes before the end.
    const auto update = [] {
      SetSysopLogWriter(
          [](const std::string& event) { std::fprintf(stderr, "%s\n", event.c_str()); });
      SetMachineShutdown([] { LogRunEnd(ExitCode); });
      WriteTopTenFiles();
    };
    EXPECT_EXIT(update(), testing::ExitedWithCode(30),
                R"(top ten not stored " 90% .*NEW\.\..*": the run ended before it was stored )"
                R"(\(error: I/O error 30 reading QUORIXTG\.TOP\))"
                "\nend exit 30");
  }
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), list);
  EXPECT_EQ(ReadNodeFile("QUORIXTG.CLR"), "old bulletin");
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$CL"));
}

}  // namespace
