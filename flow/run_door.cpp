#include "flow/run_door.h"

#include <string>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "flow/bulletin_path.h"
#include "flow/command_line.h"
#include "flow/door_information.h"
#include "flow/status_line.h"
#include "flow/time_allowance.h"
#include "game/door_files.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/random.h"
#include "serial/carrier.h"
#include "terminal/door_output.h"

namespace {

constexpr int BannerInner = 45;

// The step that headed the exit chain before the door installed its own.
ExitStep PreviousExitStep = nullptr;

std::string Repeat(uint8_t ch, int count) {
  return std::string(size_t(count), char(ch));
}

std::string FramedCentred(const std::string& text) {
  const int left = (BannerInner - int(text.size())) / 2;
  const int right = BannerInner - int(text.size()) - left;
  return char(186) + Repeat(' ', left) + text + Repeat(' ', right) + char(186);
}

std::string FramedFilled(const std::string& text) {
  return char(186) + text + Repeat(' ', BannerInner - int(text.size())) + char(186);
}

void BannerLine(const std::string& line) {
  WriteLineInColour(ShortText<255>(line), 6, false);
}

[[noreturn]] void ReportMissingQuestionFile() {
  NoteRunFailure(std::string("error: ") + QuestionFileName + " not found");
  WriteLineInColour("Quorix Trivia data file not found!", 1, true);
  if (!DoorState.LocalMode) WriteLineInColour("Returning to MORVANE!", 3, true);
  ExitWithCode(1);
}

void OpenQuestionFile() {
  SetOpenMode(ReadDenyWrite);
  uint16_t handle = NoHandle;
  uint16_t status = DosOpen(QuestionFileName, OpenMode, handle);
  if (status != 0) {
    SetOpenMode(ReadWriteCompatible);
    ReportMissingQuestionFile();
  }
  QuestionFileHandle = handle;
  uint32_t size = 0;
  status = DosFileSize(QuestionFileHandle, size);
  if (status != 0) FatalIoStop(status, QuestionFileName);
  DoorState.LastQuestion = static_cast<int16_t>(int32_t(size / QuestionRecordSize) - 1);
  SetOpenMode(ReadWriteCompatible);
}

void CloseQuestionFile() {
  if (QuestionFileHandle == NoHandle) return;
  DosClose(QuestionFileHandle);
  QuestionFileHandle = NoHandle;
}

void StartUp() {
  PreviousExitStep = ExitChain;
  ExitChain = DoorExitStep;
  HighVideo();
  DoorState.StopOutput = false;
  DoorState.AnsiColour = false;
  SetCtrlBreak(false);
  DoorState.BulletinPathGiven = true;
  DoorState.TimeoutRun = 0;
  DoorState.StartTime = SecondsOfDayNow();
  DoorState.MinutesAllowed = 0;
  Randomize();
  DoorState.QuitRequested = false;
  DoorState.LocalMode = false;
  DoorState.BulletinBase = "";
  ReadCommandLine();
  FindDoorInformationFile();
  if (DoorState.BulletinBase.Empty()) {
    DoorState.BulletinPathGiven = false;
    DoorState.BulletinBase = "QUORIXTG";
  }
  DoorState.BulletinExt = TopTenExtension();
  CheckBulletinPath();
  DoorState.GameTitle = GameTitleText;
  DoorState.UsageLine = "QUORIXTG /L /P C:\\MV\\DISPLAY\\DORBUL1";
  BindSharedTextFile(DoorInfoFile, DoorState.DoorFileName);
  BindSharedTextFile(TopTenFile, DoorState.BulletinBase + DoorState.BulletinExt);
  BindSharedTextFile(LimitsFile, LimitsFileName);
  QuestionFileHandle = NoHandle;
  OpenQuestionFile();
  ReadDoorInformation();
  LookUpTimeLimit();
  if (DoorState.MinutesAllowed == 0) DoorState.MinutesAllowed = 10;
  DoorState.RightCount = 0;
  DoorState.WrongCount = 0;
}

}  // namespace

void ShowBanner() {
  BannerLine(char(201) + Repeat(205, BannerInner) + char(187));
  BannerLine(FramedCentred(">>>>>>>>>>>>> QUORIX TRIVIA <<<<<<<<<<<<<"));
  BannerLine(FramedCentred("Version 1.0"));
  BannerLine(FramedCentred("Trivia Game For MORVANE BBS Doors"));
  BannerLine(FramedFilled(" Written for the MORVANE BBS"));
  BannerLine(FramedFilled(" A game of four choices against the clock"));
  BannerLine(FramedFilled(" Press Q at any question to leave"));
  BannerLine(char(200) + Repeat(205, BannerInner) + char(188));
}

void DoorExitStep() {
  CloseTextFile(DoorInfoFile);
  CloseQuestionFile();
  CloseTextFile(TopTenFile);
  CloseTextFile(LimitsFile);
  // The status row goes, so the host finds a clean bottom line.
  Window(1, 25, 80, 25);
  ClrScr();
  Window(1, 1, 80, 25);
  GotoXY(1, 24);
  TextColor(7);
  TextBackground(0);
  ExitChain = PreviousExitStep;
}

void RunDoor() {
  StartUp();

  DrawStatusLine();
  ShowBanner();
  ShowTopTen(false);
  PlayQuestions();
  if (static_cast<int16_t>(DoorState.RightCount + DoorState.WrongCount) >= TopTenLeastAnswers &&
      CheckCarrier()) {
    EnterTopTen();
  }
  if (CheckCarrier()) ShowBanner();
  if (DoorState.TimeoutRun >= TimeoutRunToStop && CheckCarrier()) {
    WriteLineInColour("Try again when you have time to play the game!", 4, true);
  }
  if (TimeRunsShort() && CheckCarrier()) {
    WriteLineInColour("You have used all your allotted time!", 4, true);
  }
  CheckCarrier();
  WriteLineInColour("Thank you for playing Quorix Trivia!", 1, false);
  if (!DoorState.LocalMode) WriteLineInColour("Returning to MORVANE.  Please stand by...", 1, true);
  DoorNewLine();
  CloseQuestionFile();
  Screen.TextAttr = Screen.StartAttr;
}
