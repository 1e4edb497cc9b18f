// The virtual modem's escape detection and command interpreter.
#include "platform/lines/edge/virtual_modem.h"

void VirtualModem::ReleaseHeld() {
  if (HeldEscapes == 0) return;
  ToLine.append(static_cast<size_t>(HeldEscapes), static_cast<char>(EscapeByte));
  HeldEscapes = 0;
}

void VirtualModem::Reply(char code) {
  ToUart.push_back(code);
  ToUart.push_back('\r');
}

void VirtualModem::Send(uint8_t byte, int64_t nowMs) {
  Tick(nowMs);
  int64_t silence = nowMs - LastSendMs;
  LastSendMs = nowMs;
  if (CommandMode) {
    if (byte == '\r') {
      RunCommand();
    } else if (byte == 0x08 || byte == 0x7F) {
      if (!Command.empty()) Command.pop_back();
    } else if (byte >= 0x20 && byte < 0x7F) {
      if (Command.size() < CommandLimit)
        Command.push_back(static_cast<char>(byte));
      else
        CommandOverflow = true;
    }
    return;
  }
  if (byte == EscapeByte) {
    if (HeldEscapes == 0 && silence >= GuardMs) {
      HeldEscapes = 1;
      return;
    }
    if (HeldEscapes > 0 && HeldEscapes < 3) {
      ++HeldEscapes;
      return;
    }
  }
  // Anything else, or a fourth 01h, shows the held bytes were text.
  ReleaseHeld();
  ToLine.push_back(static_cast<char>(byte));
}

bool VirtualModem::TickHeld(int64_t nowMs) {
  if (nowMs - LastSendMs < GuardMs) return false;
  if (HeldEscapes == 3) {
    HeldEscapes = 0;
    CommandMode = true;
    Command.clear();
    CommandOverflow = false;
    Reply('0');
  } else {
    // Fewer than three before the guard ran out: no escape, just text.
    ReleaseHeld();
  }
  return true;
}

int64_t VirtualModem::NextDeadline() const {
  return HeldEscapes > 0 ? LastSendMs + GuardMs : -1;
}

void VirtualModem::RunCommand() {
  std::string line;
  for (char c : Command) line.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  bool overflow = CommandOverflow;
  Command.clear();
  CommandOverflow = false;
  size_t start = line.find("AT");
  // A line with no AT is noise a real modem ignores.
  if (start == std::string::npos) return;
  if (overflow) {
    Reply('4');
    return;
  }
  char result = '0';
  bool online = false;
  size_t i = start + 2;
  while (i < line.size()) {
    char c = line[i++];
    auto number = [&]() {
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    };
    switch (c) {
      case ' ':
        break;
      case 'H':
        if (i < line.size() && line[i] == '1') {
          // Off hook with no line to seize: nothing to do but say so.
          result = '4';
          ++i;
          break;
        }
        if (i < line.size() && line[i] == '0') ++i;
        HangUpRequested = true;
        break;
      case 'O':
        if (i < line.size() && line[i] == '0') ++i;
        online = true;
        break;
      case 'D':
      case 'A':
        // Dialling and answering need a telephone line.
        Reply('4');
        return;
      case 'S':
        number();
        if (i < line.size() && (line[i] == '=' || line[i] == '?')) {
          ++i;
          number();
        }
        break;
      case '&':
        if (i < line.size()) ++i;
        number();
        break;
      case 'E':
      case 'V':
      case 'Q':
      case 'X':
      case 'Z':
      case 'M':
      case 'L':
      case 'B':
      case 'I':
        number();
        break;
      default:
        Reply('4');
        return;
    }
  }
  if (online && HangUpRequested) {
    // No caller any more to go back to: NO CARRIER.
    Reply('3');
    return;
  }
  if (online) {
    CommandMode = false;
    Reply('1');
    return;
  }
  Reply(result);
}
