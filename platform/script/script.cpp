// Reading a script: one step a line, "FILE:LINE: ..." for every fault.
#include "platform/script/script.h"
#include "platform/console/cp437.h"

#include <cstdio>

#include "platform/console/keyboard.h"
#include "platform/script/text_lines.h"

namespace {

// A script is a handful of lines; anything this large is not one.
constexpr long MaxScriptBytes = 16L * 1024 * 1024;
// Longer than a day of waiting is a typing error, not a plan.
constexpr double MaxWaitSeconds = 86400;

// Text quoted from the script shows control characters as '?', so the
// message stays one line.
bool Fault(const std::string& name, int line, const std::string& what, std::string& error) {
  error = ControlBytesShown(name + ":" + std::to_string(line) + ": " + what);
  return false;
}

// \r \n \t \\ and \xHH (two hex digits); anything else is refused, so that
// a mistyped escape is never sent as it stands.
bool DecodeEscapes(const std::string& text, std::string& out, std::string& what) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      what = "a lone \\ at the end of the text (write \\\\ for a backslash)";
      return false;
    }
    char e = text[++i];
    switch (e) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        int hi = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          what = "\\x needs two hex digits";
          return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        what = std::string("unknown escape \\") +
               (e >= 0x20 && e < 0x7F ? std::string(1, e) : "?") +
               " (use \\r \\n \\t \\\\ or \\xHH)";
        return false;
    }
  }
  return true;
}

bool KeyScanCode(const std::string& name, int& scan) {
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  bool shift = lower.compare(0, 6, "shift-") == 0;
  std::string key = shift ? lower.substr(6) : lower;
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
  int number = 0;
  for (size_t i = 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return false;
    number = number * 10 + (key[i] - '0');
  }
  if (key[1] == '0' || number < 1 || number > 10) return false;
  scan = (shift ? ScanShiftF1 : ScanF1) + number - 1;
  return true;
}

// Clock seconds: digits with an optional fraction.
bool ReadSeconds(const std::string& text, double& seconds) {
  if (text.empty() || text.size() > 16) return false;
  bool digits = false, dot = false;
  double whole = 0, scale = 1, fraction = 0;
  for (char c : text) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (dot) {
        scale /= 10;
        fraction += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  seconds = whole + fraction;
  return seconds <= MaxWaitSeconds;
}

bool ParseLine(const std::string& line, const std::string& name, int number,
               std::vector<ScriptStep>& steps, std::string& error) {
  size_t cut = line.find_first_of(" \t");
  std::string word = line.substr(0, cut);
  // One blank separates the word from its text; the rest is the text as written.
  std::string text = cut == std::string::npos ? std::string() : line.substr(cut + 1);
  ScriptStep step{};
  step.LineNumber = number;
  std::string what;
  if (word == "expect") {
    if (text.empty()) return Fault(name, number, "expect needs a text", error);
    step.Op = ScriptOp::Expect;
    step.Text = text;
  } else if (word == "send") {
    if (text.empty()) return Fault(name, number, "send needs a text", error);
    step.Op = ScriptOp::Send;
    if (!DecodeEscapes(text, step.Text, what)) return Fault(name, number, what, error);
  } else if (word == "key") {
    step.Op = ScriptOp::Key;
    if (!KeyScanCode(text, step.ScanCode)) {
      return Fault(name, number,
                   "unknown key \"" + text.substr(0, 40) + "\" (f1..f10 or shift-f1..shift-f10)",
                   error);
    }
  } else if (word == "wait") {
    step.Op = ScriptOp::Wait;
    if (!ReadSeconds(text, step.Seconds)) {
      return Fault(name, number, "wait needs clock seconds from 0 to 86400, such as 2 or 0.5",
                   error);
    }
  } else if (word == "hangup") {
    step.Op = ScriptOp::HangUp;
    if (!text.empty()) return Fault(name, number, "hangup takes nothing after it", error);
  } else if (word == "screen") {
    step.Op = ScriptOp::SaveScreen;
    if (text.empty()) return Fault(name, number, "screen needs a file name", error);
    step.Text = text;
  } else {
    return Fault(
        name, number,
        "unknown step \"" + word.substr(0, 40) + "\" (expect, send, key, wait, hangup or screen)",
        error);
  }
  steps.push_back(std::move(step));
  return true;
}

}  // namespace

bool ParseScriptText(const std::string& text, const std::string& name,
                     std::vector<ScriptStep>& steps, std::string& error) {
  std::vector<ScriptStep> parsed;
  TextLines lines(text);
  std::string line;
  while (lines.Next(line)) {
    // Blank lines and lines starting with # are notes for the reader.
    if (line.empty() || line[0] == '#') continue;
    if (!ParseLine(line, name, lines.Number, parsed, error)) return false;
  }
  steps = std::move(parsed);
  return true;
}

bool ParseScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = path + ": cannot open the script";
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    if (static_cast<long>(text.size()) > MaxScriptBytes) {
      tooLarge = true;
      break;
    }
  }
  bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (tooLarge) {
    error = path + ": too large for a script";
    return false;
  }
  if (readError) {
    error = path + ": cannot read the script";
    return false;
  }
  return ParseScriptText(text, path, steps, error);
}
