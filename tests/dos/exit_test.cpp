// The exit chain: order, each step once, exits from inside a step, the
// fatal I/O stop, and no second run from static destructors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"
#include "platform/dos/params.h"

namespace {

std::string Trace;
ExitStep SavedBeforeFirst, SavedBeforeSecond, SavedBeforeThird;

void ShowTrace() {
  std::fprintf(stderr, "trace=%s.\n", Trace.c_str());
}
void Shutdown() {
  Trace += "S";
  ShowTrace();
}

void FirstStep() {
  ExitChain = SavedBeforeFirst;
  Trace += "1";
}
void SecondStep() {
  ExitChain = SavedBeforeSecond;
  Trace += "2";
}
// Puts back its successor, then ends the program again, as a lost carrier
// does while the port drains.
void ExitingStep() {
  ExitChain = SavedBeforeThird;
  Trace += "3";
  ExitWithCode(9);
}
void SelfInstallingStep() {
  ExitChain = SelfInstallingStep;
  Trace += "R";
}
void ExitingShutdown() {
  Trace += "S";
  ShowTrace();
  ExitWithCode(4);
}

void Install(ExitStep step, ExitStep& saved) {
  saved = ExitChain;
  ExitChain = step;
}

// A static whose destructor would end with another code if it ran.
struct ArmedAtEnd {
  bool Armed = false;
  ~ArmedAtEnd() {
    if (Armed) std::_Exit(99);
  }
} ArmedStatic;

[[noreturn]] void RunTwoSteps() {
  SetMachineShutdown(Shutdown);
  Install(FirstStep, SavedBeforeFirst);
  Install(SecondStep, SavedBeforeSecond);
  ArmedStatic.Armed = true;
  ExitWithCode(7);
}

TEST(ExitChain, StepsRunLastInstalledFirstThenTheMachine) {
  EXPECT_EXIT(RunTwoSteps(), ::testing::ExitedWithCode(7), "trace=21S\\.");
}

[[noreturn]] void RunExitingStep() {
  SetMachineShutdown(Shutdown);
  Install(FirstStep, SavedBeforeFirst);
  Install(ExitingStep, SavedBeforeThird);
  Install(SecondStep, SavedBeforeSecond);
  ExitWithCode(0);
}

TEST(ExitChain, AnExitInsideAStepGoesOnDownTheChainWithTheNewCode) {
  EXPECT_EXIT(RunExitingStep(), ::testing::ExitedWithCode(9), "trace=231S\\.");
}

[[noreturn]] void RunSelfInstallingStep() {
  SetMachineShutdown(Shutdown);
  Install(FirstStep, SavedBeforeFirst);
  ExitChain = SelfInstallingStep;
  ExitWithCode(3);
}

TEST(ExitChain, AStepPutBackAgainDoesNotRunTwice) {
  EXPECT_EXIT(RunSelfInstallingStep(), ::testing::ExitedWithCode(3), "trace=RS\\.");
}

[[noreturn]] void RunExitingShutdown() {
  SetMachineShutdown(ExitingShutdown);
  Install(FirstStep, SavedBeforeFirst);
  ExitWithCode(0);
}

TEST(ExitChain, AnExitFromTheMachineShutdownEndsAtOnce) {
  EXPECT_EXIT(RunExitingShutdown(), ::testing::ExitedWithCode(4), "trace=1S\\.");
}

void ShowScreen() {
  std::fprintf(stderr, "%s", ScreenText().c_str());
}

[[noreturn]] void RunFatalStop() {
  ResetScreen();
  SetMachineShutdown(ShowScreen);
  FatalIoStop(30, "MVDOORS.DAT");
}

TEST(ExitChain, FatalIoStopNamesTheFileAndEndsWithTheError) {
  EXPECT_EXIT(RunFatalStop(), ::testing::ExitedWithCode(30), "I/O error 30 reading MVDOORS.DAT");
}

TEST(Params, CountAndStrings) {
  SetDoorParameters("QUORIXTG.EXE", {"/L", "/P", "C:\\BBS\\TOP"});
  EXPECT_EQ(ParamCount(), 3);
  EXPECT_EQ(ParamStr(0), "QUORIXTG.EXE");
  EXPECT_EQ(ParamStr(3), "C:\\BBS\\TOP");
  EXPECT_EQ(ParamStr(4), "");
  EXPECT_EQ(ParamStr(-1), "");
  SetDoorParameters("Q", {});
  EXPECT_EQ(ParamCount(), 0);
}

}  // namespace
