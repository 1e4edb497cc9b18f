#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/localterm/key_decoder.h"

namespace {

std::vector<DecodedKey> Decode(const std::string& bytes, bool timePasses = true) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  if (timePasses) decoder.TimePassed(keys);
  return keys;
}

DecodedKey Ch(uint8_t c) {
  return {c, 0};
}
DecodedKey Ext(uint8_t scan) {
  return {0, scan};
}

std::string Show(const std::vector<DecodedKey>& keys) {
  std::string text;
  char piece[16];
  for (const DecodedKey& k : keys) {
    snprintf(piece, sizeof piece, "(%02x,%02x)", k.Char, k.ScanCode);
    text += piece;
  }
  return text;
}

TEST(KeyDecoder, TerminalFamilies) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<DecodedKey> keys;
  } cases[] = {
      // Characters.
      {"letters", "aZ9 ", {Ch('a'), Ch('Z'), Ch('9'), Ch(' ')}},
      {"Enter as CR", "\r", {Ch('\r')}},
      {"Enter as LF", "\n", {Ch('\r')}},
      {"CR LF is one Enter", "\r\n\n", {Ch('\r'), Ch('\r')}},
      {"Ctrl+C", "\x03", {Ch(0x03)}},
      {"Ctrl+K", "\x0b", {Ch(0x0b)}},
      {"DEL is backspace", "\x7f", {Ch(0x08)}},
      {"BS is backspace", "\x08", {Ch(0x08)}},
      {"Ctrl+@", std::string(1, '\0'), {Ext(0x03)}},
      {"UTF-8 into CP437", "\u00e9\u2554\u00df", {Ch(0x82), Ch(0xc9), Ch(0xe1)}},
      {"UTF-8 without CP437 form dropped", "a\u20acb", {Ch('a'), Ch('b')}},
      {"broken UTF-8 dropped",
       "a\xc3"
       "b\x80\xff"
       "c",
       {Ch('a'), Ch('b'), Ch('c')}},
      {"overlong UTF-8 dropped", "\xc0\xaf\xe0\x80\xafx", {Ch('x')}},
      {"lone Escape", "\x1b", {Ch(0x1b)}},
      {"Escape then a letter", "\x1bx", {Ch(0x1b), Ch('x')}},
      {"Escape twice", "\x1b\x1b", {Ch(0x1b), Ch(0x1b)}},
      // xterm and tmux (tmux 3.3 sends these for S-F1 and S-F9 whatever TERM says).
      {"xterm F1", "\x1bOP", {Ext(0x3b)}},
      {"xterm F4", "\x1bOS", {Ext(0x3e)}},
      {"xterm F5", "\x1b[15~", {Ext(0x3f)}},
      {"xterm F6", "\x1b[17~", {Ext(0x40)}},
      {"xterm F10", "\x1b[21~", {Ext(0x44)}},
      {"vt220 F1", "\x1b[11~", {Ext(0x3b)}},
      {"tmux Shift+F1", "\x1b[1;2P", {Ext(ScanShiftF1)}},
      {"tmux Shift+F4", "\x1b[1;2S", {Ext(0x57)}},
      {"tmux Shift+F5", "\x1b[15;2~", {Ext(0x58)}},
      {"tmux Shift+F8", "\x1b[19;2~", {Ext(0x5b)}},
      {"tmux Shift+F9", "\x1b[20;2~", {Ext(ScanShiftF9)}},
      {"tmux Shift+F10", "\x1b[21;2~", {Ext(0x5d)}},
      {"old xterm Shift+F1", "\x1bO2P", {Ext(ScanShiftF1)}},
      {"old xterm Shift+F2", "\x1bO1;2Q", {Ext(0x55)}},
      {"Ctrl+F1", "\x1b[1;5P", {Ext(0x5e)}},
      {"Alt+F10", "\x1b[21;3~", {Ext(0x71)}},
      {"F11", "\x1b[23~", {Ext(0x85)}},
      {"Shift+F12", "\x1b[24;2~", {Ext(0x88)}},
      {"Ctrl+Shift+F1 has no PC key", "\x1b[1;6Pa", {Ch('a')}},
      // The Linux console.
      {"Linux F1", "\x1b[[A", {Ext(0x3b)}},
      {"Linux F5", "\x1b[[E", {Ext(0x3f)}},
      {"Linux Shift+F1", "\x1b[25~", {Ext(ScanShiftF1)}},
      {"Linux Shift+F3", "\x1b[28~", {Ext(0x56)}},
      {"Linux Shift+F8", "\x1b[34~", {Ext(0x5b)}},
      {"Linux unknown F", "\x1b[[Zq", {Ch('q')}},
      // Cursor and editing keys.
      {"arrows", "\x1b[A\x1bOB\x1b[1;2C\x1b[D", {Ext(0x48), Ext(0x50), Ext(0x4d), Ext(0x4b)}},
      {"home end", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {Ext(0x47), Ext(0x4f), Ext(0x47), Ext(0x4f)}},
      {"insert delete pages",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
      {"keypad", "\x1bOM\x1bOq\x1bOk", {Ch('\r'), Ch('1'), Ch('+')}},
      // Unknown sequences are dropped whole.
      {"unknown tilde", "\x1b[99~x", {Ch('x')}},
      {"private marker", "\x1b[?1;2cx", {Ch('x')}},
      {"mouse-like intermediate", "\x1b[1 qx", {Ch('x')}},
      {"too many parameters", "\x1b[1;2;3;4;5;6Px", {Ch('x')}},
      {"overlong sequence", "\x1b[" + std::string(100, '1') + "~x", {Ch('x')}},
      {"broken by Ctrl+C", "\x1b[15\x03", {Ch(0x03)}},
      {"broken by Escape", "\x1b[15\x1b[1;2P", {Ext(ScanShiftF1)}},
      {"unfinished sequence dropped on time", "\x1b[1;2", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.name;
  }
}

TEST(KeyDecoder, EscapeWaitsForTimeAndSplitSequencesJoin) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  decoder.Feed(0x1b, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Waiting());
  // The rest of a sequence may come in a later read.
  for (char c : std::string("[20;2")) decoder.Feed(static_cast<uint8_t>(c), keys);
  EXPECT_TRUE(keys.empty());
  decoder.Feed('~', keys);
  EXPECT_EQ(Show(keys), Show({Ext(ScanShiftF9)}));
  EXPECT_FALSE(decoder.Waiting());
  keys.clear();
  decoder.TimePassed(keys);  // nothing waiting: nothing comes
  EXPECT_TRUE(keys.empty());
}

// A terminal that is not UTF-8 sends one byte a character: a Latin-1 é
// is that key, not the start of a UTF-8 character taking the next keys.
TEST(KeyDecoder, ASingleByteTerminalsCharactersAreOneKeyEach) {
  uint32_t latin1[128];
  for (int i = 0; i < 128; ++i) latin1[i] = uint32_t(0x80 + i);
  uint32_t ascii[128] = {};  // LANG=C: no character above 7Fh
  const struct {
    const char* Name;
    const uint32_t* HighBytes;
    std::vector<DecodedKey> Keys;
  } cases[] = {
      {"Latin-1", latin1, {{0x82, 0}, {'1', 0}, {'2', 0}, {0x99, 0}, {'q', 0}}},
      {"ASCII", ascii, {{'1', 0}, {'2', 0}, {'q', 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    KeyDecoder decoder;
    decoder.HighBytes = c.HighBytes;
    std::vector<DecodedKey> keys;
    for (uint8_t b : {0xE9, 0x31, 0x32, 0xD6, 0x71}) decoder.Feed(b, keys);  // é 1 2 Ö q
    EXPECT_EQ(keys, c.Keys);
  }
}

TEST(KeyDecoder, AnyByteSequenceIsSafe) {
  std::mt19937 random(99);
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (int i = 0; i < 200000; ++i) {
    static const char pieces[] = "\x1b[O;0123456789~PQRSABCDEHF\r\n\x7f";
    uint8_t b = (random() % 2) ? static_cast<uint8_t>(pieces[random() % (sizeof pieces - 1)])
                               : static_cast<uint8_t>(random());
    decoder.Feed(b, keys);
    if (random() % 50 == 0) decoder.TimePassed(keys);
    keys.clear();
  }
  decoder.TimePassed(keys);
  EXPECT_FALSE(decoder.Waiting());
}

}  // namespace
