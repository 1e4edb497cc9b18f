#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "tests/console/screen_text.h"

namespace {

TEST(AnsiDriver, SelectGraphicRendition) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t attr;
  } cases[] = {
      {"door white", "\x1b[37;40;1m", 0x0F},
      {"door blue", "\x1b[34;40;1m", 0x09},
      {"door yellow", "\x1b[33;40;1m", 0x0E},
      {"door red", "\x1b[31;40;1m", 0x0C},
      {"door reset", "\x1b[37;40;1m\x1b[00;40m", 0x07},
      {"door blink keeps the colour", "\x1b[34;40;1m\x1b[5;m", 0x89},
      {"empty list resets", "\x1b[31;1m\x1b[m", 0x07},
      {"leading empty is a reset", "\x1b[31m\x1b[;5m", 0x87},
      {"background", "\x1b[44m", 0x17},
      {"reverse", "\x1b[0;7m", 0x70},
      {"unknown parameters ignored", "\x1b[32;99;208m", 0x02},
      {"huge number ignored", "\x1b[9999999999999999999999m", 0x07},
  };
  for (const Case& c : cases) {
    ResetScreen();
    Out(c.bytes + "X");
    EXPECT_EQ(Screen.AnsiAttr, c.attr) << c.name;
    EXPECT_EQ(Row(1), "X") << c.name;
    EXPECT_EQ(Screen.Cells[0][0].Attr, c.attr) << c.name;
  }
}

TEST(AnsiDriver, OwnAttributeApartFromTheConsole) {
  ResetScreen();
  TextColor(1 + 128);
  Out("\x1b[32;40;1mA");
  ConsoleWrite("B");
  EXPECT_EQ(Screen.Cells[0][0].Attr, 0x0A);
  EXPECT_EQ(Screen.Cells[0][1].Attr, 0x81);
  EXPECT_EQ(Screen.TextAttr, 0x81);
}

TEST(AnsiDriver, CursorMovesAndErase) {
  struct Case {
    const char* name;
    std::string bytes;
    int x, y;
  } cases[] = {
      {"home", "abc\x1b[H", 1, 1},
      {"position", "\x1b[10;20H", 20, 10},
      {"position f", "\x1b[3;4f", 4, 3},
      {"row only", "\x1b[7H", 1, 7},
      {"clamped", "\x1b[99;199H", 80, 25},
      {"zero is one", "\x1b[0;0H", 1, 1},
      {"up", "\x1b[10;10H\x1b[3A", 10, 7},
      {"up stops at the top", "\x1b[2;10H\x1b[9A", 10, 1},
      {"down", "\x1b[10;10H\x1b[B", 10, 11},
      {"forward", "\x1b[10;10H\x1b[5C", 15, 10},
      {"forward stops", "\x1b[10;10H\x1b[500C", 80, 10},
      {"back", "\x1b[10;10H\x1b[2D", 8, 10},
      {"save and restore", "\x1b[5;6H\x1b[s\x1b[20;1H\x1b[u", 6, 5},
      {"clear homes", "\x1b[10;10H\x1b[2J", 1, 1},
  };
  for (const Case& c : cases) {
    ResetScreen();
    Out(c.bytes);
    EXPECT_EQ(Screen.CursorX, c.x) << c.name;
    EXPECT_EQ(Screen.CursorY, c.y) << c.name;
  }

  ResetScreen();
  Out("line one\r\nline two\r\n\x1b[44m\x1b[2J");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Screen.Cells[24][79].Attr, 0x17);  // cleared in the driver's attribute

  ResetScreen();
  Out("abcdefgh\x1b[1;4H\x1b[K");
  EXPECT_EQ(Row(1), "abc");
  Out("\x1b[1;2H\x1b[1K");
  EXPECT_EQ(Row(1), "  c");
}

TEST(AnsiDriver, MalformedSequencesAreSwallowed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row;
  } cases[] = {
      {"unknown final", "a\x1b[5zb", "ab"},
      {"private mode", "a\x1b[?25lb", "ab"},
      {"ANSI.SYS mode set", "a\x1b[=7hb", "ab"},
      {"intermediate", "a\x1b[1 qb", "ab"},
      {"escape without bracket",
       "a\x1b"
       "7b",
       "ab"},
      {"escape escape", "a\x1b\x1b[31mb", "ab"},
      {"broken by escape", "a\x1b[31\x1b[32mb", "ab"},
      {"broken by a high byte", std::string("a\x1b[3") + "\xb0" + "b", "ab"},
      {"many parameters", "a\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20mb", "ab"},
  };
  for (const Case& c : cases) {
    ResetScreen();
    Out(c.bytes);
    EXPECT_EQ(Row(1), c.row) << c.name;
  }
  // A line end inside a broken sequence still ends the line.
  ResetScreen();
  Out("a\x1b[3\r\nb");
  EXPECT_EQ(Row(1), "a");
  EXPECT_EQ(Row(2), "b");
}

TEST(AnsiDriver, AnyByteSequenceIsSafe) {
  std::mt19937 random(1234);
  for (int run = 0; run < 200; ++run) {
    ResetScreen();
    Window(1 + static_cast<int>(random() % 10), 1, 80, 24);
    for (int i = 0; i < 2000; ++i) {
      // Mostly the bytes sequences are made of, so the parser is exercised.
      static const char pieces[] = "\x1b[;0123456789mHJKABCDsufh?=\r\n\b\t\x07";
      uint8_t b = (random() % 2) ? static_cast<uint8_t>(pieces[random() % (sizeof pieces - 1)])
                                 : static_cast<uint8_t>(random());
      if (random() % 8 == 0) {
        ConsoleWrite(reinterpret_cast<const char*>(&b), 1);
      } else {
        DosCharOut(b);
      }
      ASSERT_GE(Screen.CursorX, 1);
      ASSERT_LE(Screen.CursorX, ScreenColumns);
      ASSERT_GE(Screen.CursorY, 1);
      ASSERT_LE(Screen.CursorY, ScreenRows);
    }
  }
}

TEST(ScreenFile, TextOfTheRows) {
  ResetScreen();
  Out("\xc9\xcd\xbb  \r\n\x01 caf\x82\r\n");
  Screen.Cells[2][0].Char = 0;
  Screen.Cells[2][1].Char = 'x';
  std::string text = ScreenText();
  std::string expected = "\u2554\u2550\u2557\n\u263a caf\u00e9\n x\n";
  for (int i = 3; i < 25; ++i) expected += "\n";
  EXPECT_EQ(text, expected);

  char dir[] = "/tmp/qx_console_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/screen.txt";
  // A link planted at the temporary name is removed, never written through.
  const std::string victim = std::string(dir) + "/victim";
  FILE* v = fopen(victim.c_str(), "wb");
  ASSERT_NE(v, nullptr);
  fputs("precious", v);
  fclose(v);
  ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
  ASSERT_TRUE(WriteScreenFile(path));
  struct stat st;
  EXPECT_NE(lstat((path + ".tmp").c_str(), &st), 0) << "the temporary name is left";
  EXPECT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 8) << "written through the planted link";
  remove(victim.c_str());
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string read(4096, '\0');
  read.resize(fread(read.data(), 1, read.size(), f));
  fclose(f);
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(WriteScreenFile(std::string(dir) + "/no/such/dir/screen.txt"));
  remove(path.c_str());
  rmdir(dir);
}

}  // namespace
