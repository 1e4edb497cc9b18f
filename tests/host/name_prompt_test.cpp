// The name prompt's typing rules, and the name put into the door
// information file's second line.
#include <gtest/gtest.h>

#include "platform/host/name_prompt.h"

namespace {

struct TypingCase {
  const char* Name;
  std::string Typed;
  bool Done;
  std::string Result;  // the name (when done) or what is typed so far
  std::string Echo;    // everything the caller was sent back
};

const TypingCase TypingCases[] = {
    {"a name and Enter", "Jane\r", true, "Jane", "Jane\r\n"},
    {"LF ends it too", "Jo\n", true, "Jo", "Jo\r\n"},
    {"backspace and DEL take back",
     "Jxx\b\x7f"
     "ane\r",
     true, "Jane", "Jxx\b \b\b \bane\r\n"},
    {"backspace on nothing", "\b\bA\r", true, "A", "A\r\n"},
    {"Ctrl+U clears",
     "Bob\x15"
     "Al\r",
     true, "Al", "Bob\b \b\b \b\b \bAl\r\n"},
    {"control bytes refused with a bell",
     "A\x01\t\x03"
     "B\r",
     true, "AB", "A\a\a\aB\r\n"},
    {"FFh refused", "A\xff\r", true, "A", "A\a\r\n"},
    {"a cursor key is dropped whole", "\x1b[AJo\x1bOB\x1b[1;5C\r", true, "Jo", "Jo\r\n"},
    {"ESC and one byte", "\x1bxJo\r", true, "Jo", "Jo\r\n"},
    {"leading blanks are not taken, trailing ones trimmed", "  Ann  \r", true, "Ann", "Ann  \r\n"},
    {"code page 437 letters kept", "Jos\x82\r", true, "Jos\x82", "Jos\x82\r\n"},
    {"Enter on nothing asks again", "\r \rZ\r", true, "Z",
     "\r\nWhat is your name? \r\nWhat is your name? Z\r\n"},
    {"not done without Enter", "Half", false, "Half", "Half"},
    {"25 letters at most", std::string(26, 'x') + "\r", true, std::string(25, 'x'),
     std::string(25, 'x') + "\a\r\n"},
};

TEST(NameEditor, TypingRules) {
  for (const TypingCase& c : TypingCases) {
    SCOPED_TRACE(c.Name);
    NameEditor editor;
    std::string echo;
    for (char byte : c.Typed) editor.Take(static_cast<uint8_t>(byte), echo);
    EXPECT_EQ(editor.Done, c.Done);
    EXPECT_EQ(editor.Name, c.Result);
    EXPECT_EQ(echo, c.Echo);
  }
}

TEST(NameEditor, TheNameReplacesTheDoorFilesSecondLine) {
  struct Case {
    const char* Name;
    std::string Text, Expected;
  };
  const Case cases[] = {
      {"CR LF", "0\r\nTelnet Guest\r\n\r\n38400\r\n", "0\r\nJane\r\n\r\n38400\r\n"},
      {"LF", "0\nTelnet Guest\n38400\n", "0\nJane\n38400\n"},
      {"CR", "0\rGuest\r1\r", "0\rJane\r1\r"},
      {"an empty name line", "0\r\n\r\n1\r\n", "0\r\nJane\r\n1\r\n"},
      {"the name the last line", "0\r\nGuest", "0\r\nJane\r\n"},
      {"one line", "0", "0\r\nJane\r\n"},
      {"^Z after one line", "0\x1a", "0\r\nJane\r\n\x1a"},
      {"nothing", "", "\r\nJane\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WithCallerName(c.Text, "Jane"), c.Expected);
  }
}

}  // namespace
