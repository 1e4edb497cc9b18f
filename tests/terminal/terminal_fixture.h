#pragma once
// A clean local console and door state for one test, with every byte that
// reaches the local screen collected.
#include <gtest/gtest.h>

#include <string>

#include "base/door_state.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"

inline std::string ScreenBytes;
inline void CollectScreenByte(uint8_t ch) {
  ScreenBytes += char(ch);
}

class LocalTerminal : public testing::Test {
 protected:
  void SetUp() override {
    DoorState = DoorStateRecord{};
    ResetScreen();
    ResetKeyboard();
    ScreenBytes.clear();
    SetScreenTap(CollectScreenByte);
  }
  void TearDown() override { SetScreenTap(nullptr); }
};

inline std::string RowText(int row) {
  std::string text;
  for (int x = 0; x < ScreenColumns; ++x) text += char(Screen.Cells[row - 1][x].Char);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}
