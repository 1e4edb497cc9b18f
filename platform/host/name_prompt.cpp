// The name prompt: its editing rules, its loop on the line, and the door
// information file's name line.
#include "platform/host/name_prompt.h"

#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/uart8250.h"

namespace {

constexpr uint8_t Backspace = 0x08, Delete = 0x7F, Esc = 0x1B, Bell = 0x07;
constexpr uint8_t CtrlU = 0x15, CtrlX = 0x18, Cr = 0x0D, Lf = 0x0A;
constexpr uint8_t CtrlZ = 0x1A;

void EraseLast(std::string& name, std::string& echo) {
  name.pop_back();
  echo += "\b \b";
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

constexpr const char* AskLine = "What is your name? ";

bool HasCarrier(UartLine& line) {
  return (line.ModemInputs() & 0x80) != 0;
}

// Sends text as the UART would, byte by byte as the line takes them.
void SendText(UartLine& line, const std::string& text) {
  for (char c : text) {
    while (HasCarrier(line) && !line.CanSend()) {
      HostPump(IdleBlockMs);
      CarryOutMachineStop();
    }
    line.Send(static_cast<uint8_t>(c));
  }
}

}  // namespace

std::string NamePromptText() {
  return std::string("\r\nQUORIX TRIVIA\r\n\r\n") + AskLine;
}

bool AskCallerName(UartLine& line, double timeoutSeconds, std::string& name) {
  SendText(line, NamePromptText());
  NameEditor editor;
  const int64_t boundMs = static_cast<int64_t>(timeoutSeconds * 1000);
  int64_t lastKeyMs = ClockMillis();
  while (HasCarrier(line)) {
    uint8_t byte;
    if (line.Receive(byte)) {
      std::string echo;
      editor.Take(byte, echo);
      SendText(line, echo);
      lastKeyMs = ClockMillis();
      if (editor.Done) {
        name = editor.Name;
        return true;
      }
      continue;
    }
    if (ClockMillis() - lastKeyMs >= boundMs) {
      SendText(line, "\r\n");
      return false;
    }
    // The pump notes a sysop's SIGTERM or Ctrl+C; nothing of the door runs
    // yet, so the stop is carried out here.
    HostPump(IdleBlockMs);
    CarryOutMachineStop();
  }
  return false;
}

void NameEditor::Take(uint8_t byte, std::string& echo) {
  if (Done) return;
  if (Escape == 1) {
    // ESC [ and ESC O start a sequence (a cursor or function key); ESC and
    // any other byte are a two-byte one.
    Escape = (byte == '[' || byte == 'O') ? 2 : 0;
    return;
  }
  if (Escape == 2) {
    if (byte >= 0x40 && byte <= 0x7E) Escape = 0;  // the sequence's final byte
    return;
  }
  if (byte == Cr || byte == Lf) {
    if (TrimmedName(Name).empty()) {
      // Nothing to play under: the caller is asked again.
      Name.clear();
      echo += std::string("\r\n") + AskLine;
      return;
    }
    Name = TrimmedName(Name);
    Done = true;
    echo += "\r\n";
    return;
  }
  if (byte == Backspace || byte == Delete) {
    if (!Name.empty()) EraseLast(Name, echo);
    return;
  }
  if (byte == CtrlU || byte == CtrlX) {
    while (!Name.empty()) EraseLast(Name, echo);
    return;
  }
  if (byte == Esc) {
    Escape = 1;
    return;
  }
  // The other control bytes, and FFh (a blank that shows nothing), would
  // act on every screen the name reaches, or look like no name at all.
  bool printable = byte >= 0x20 && byte != 0xFF;
  if (!printable || Name.size() >= AskedNameLength) {
    echo += char(Bell);
    return;
  }
  if (byte == ' ' && Name.empty()) return;  // a name starts with what shows
  Name += char(byte);
  echo += char(byte);
}

std::string TrimmedName(const std::string& name) {
  size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

std::string WithCallerName(const std::string& text, const std::string& name) {
  size_t end = 0;
  while (end < text.size() && !IsLineEnd(text[end]) && text[end] != char(CtrlZ)) ++end;
  if (end >= text.size() || text[end] == char(CtrlZ)) {
    // One line, or none, before the end of the text: the name follows it.
    return text.substr(0, end) + "\r\n" + name + "\r\n" + text.substr(end);
  }
  size_t start = end + 1;
  if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  size_t stop = start;
  while (stop < text.size() && !IsLineEnd(text[stop]) && text[stop] != char(CtrlZ)) ++stop;
  std::string rest = text.substr(stop);
  if (rest.empty()) rest = "\r\n";
  return text.substr(0, start) + name + rest;
}
