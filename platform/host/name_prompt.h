#pragma once
// Asking a caller for a name on the line before the door starts, for a
// hosting that has no BBS to know it (the door alone on a telnet port):
// the name replaces the one the door information file gives. It runs on a
// line as the door would see it (the modem's data, after the line's
// codings), so a UTF-8 caller's letters arrive as code page 437 and every
// kind of line can ask.
#include <cstdint>
#include <string>

// The longest name asked for: what the top-ten list keeps of a name.
constexpr size_t AskedNameLength = 25;

// The caller's typing at the prompt, one byte at a time: printable bytes
// (code page 437, 20h-7Eh and 80h-FEh) up to AskedNameLength, echoed;
// backspace or DEL takes the last one back, Ctrl+U or Ctrl+X all of them;
// an escape sequence (a cursor key) is dropped whole; any other control
// byte, or a byte past the length, is refused with a bell. Enter (CR or
// LF) ends a name that has more than blanks in it.
struct NameEditor {
  std::string Name;  // as typed so far, code page 437
  bool Done = false;
  // Takes one byte; appends to echo what the caller is sent for it.
  void Take(uint8_t byte, std::string& echo);

 private:
  int Escape = 0;  // 1 after ESC, 2 inside a CSI or SS3 sequence
};

// The name without leading and trailing blanks.
std::string TrimmedName(const std::string& name);

// The door information file's text with line 2, the caller's name,
// replaced by name (lines ending CR LF, CR or LF; a missing line added).
std::string WithCallerName(const std::string& text, const std::string& name);

// What the caller is shown before the name is typed.
std::string NamePromptText();

struct UartLine;

// Asks the caller on line for a name, pumping the machine until Enter ends
// one (true, the name in name), the caller types nothing for
// timeoutSeconds of clock time, or the caller is gone (false: the door
// then plays under the name it has, or finds the carrier lost).
bool AskCallerName(UartLine& line, double timeoutSeconds, std::string& name);
