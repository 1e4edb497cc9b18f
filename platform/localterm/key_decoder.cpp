// The terminal's input as PC keys. Function keys arrive as escape
// sequences that differ between terminal families; each is matched here by
// its parameters, and a sequence nobody knows is dropped whole.
#include "platform/localterm/key_decoder.h"

#include <algorithm>

#include "platform/console/cp437.h"
#include "platform/console/keyboard.h"

namespace {

constexpr uint8_t Esc = 0x1B;

// PC scan codes of the keys the terminals can send besides F1..F10.
enum : uint8_t {
  ScanCtrlF1 = 0x5E,
  ScanAltF1 = 0x68,
  ScanHome = 0x47,
  ScanUp = 0x48,
  ScanPageUp = 0x49,
  ScanLeft = 0x4B,
  ScanRight = 0x4D,
  ScanEnd = 0x4F,
  ScanDown = 0x50,
  ScanPageDown = 0x51,
  ScanInsert = 0x52,
  ScanDelete = 0x53,
  ScanShiftTab = 0x0F,
  ScanCtrlTwo = 0x03,
  ScanF11 = 0x85,
};

void Character(uint8_t ch, std::vector<DecodedKey>& keys) {
  keys.push_back({ch, 0});
}
void Extended(uint8_t scanCode, std::vector<DecodedKey>& keys) {
  keys.push_back({0, scanCode});
}

// Function key n (1..12) with the xterm modifier parameter (1 none, 2 Shift,
// 3 Alt, 5 Ctrl); other combinations have no PC key and are dropped.
void FunctionKey(int n, int modifier, std::vector<DecodedKey>& keys) {
  static constexpr uint8_t Bases[] = {ScanF1, ScanShiftF1, ScanAltF1, ScanCtrlF1};
  int row;
  switch (modifier) {
    case 1:
      row = 0;
      break;
    case 2:
      row = 1;
      break;
    case 3:
      row = 2;
      break;
    case 5:
      row = 3;
      break;
    default:
      return;
  }
  if (n >= 1 && n <= 10) {
    Extended(static_cast<uint8_t>(Bases[row] + n - 1), keys);
  } else if (n == 11 || n == 12) {
    // The enhanced keyboard's F11 and F12: 85h/86h, then pairs for Shift, Ctrl, Alt.
    static constexpr int Offsets[] = {0, 2, 6, 4};
    Extended(static_cast<uint8_t>(ScanF11 + Offsets[row] + n - 11), keys);
  }
}

// Cursor and editing keys by the final byte of CSI or SS3.
bool CursorKey(uint8_t final, std::vector<DecodedKey>& keys) {
  switch (final) {
    case 'A':
      Extended(ScanUp, keys);
      return true;
    case 'B':
      Extended(ScanDown, keys);
      return true;
    case 'C':
      Extended(ScanRight, keys);
      return true;
    case 'D':
      Extended(ScanLeft, keys);
      return true;
    case 'H':
      Extended(ScanHome, keys);
      return true;
    case 'F':
      Extended(ScanEnd, keys);
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, std::vector<DecodedKey>& keys) {
  for (size_t i = 0; i < count; ++i) Feed(bytes[i], keys);
}

void KeyDecoder::Feed(uint8_t byte, std::vector<DecodedKey>& keys) {
  switch (State) {
    case Mode::Ground:
      Ground(byte, keys);
      return;
    case Mode::Escape:
      if (byte == '[') {
        BeginSequence(Mode::Csi);
      } else if (byte == 'O') {
        BeginSequence(Mode::Ss3);
      } else {
        // ESC and a key that starts no sequence: the Escape key, then that key.
        Character(Esc, keys);
        State = Mode::Ground;
        Ground(byte, keys);
      }
      return;
    case Mode::Csi:
      if (byte == '[' && SequenceBytes == 0) {
        State = Mode::LinuxFunction;
        return;
      }
      SequenceByte(byte, keys);
      return;
    case Mode::Ss3:
      SequenceByte(byte, keys);
      return;
    case Mode::LinuxFunction:
      State = Mode::Ground;
      if (byte >= 'A' && byte <= 'E') {
        FunctionKey(byte - 'A' + 1, 1, keys);
      } else if (byte < 0x20 || byte >= 0x7F) {
        Ground(byte, keys);
      }
      return;
    case Mode::Utf8:
      Utf8Byte(byte, keys);
      return;
  }
}

void KeyDecoder::TimePassed(std::vector<DecodedKey>& keys) {
  if (State == Mode::Escape) Character(Esc, keys);
  State = Mode::Ground;
}

void KeyDecoder::Ground(uint8_t byte, std::vector<DecodedKey>& keys) {
  bool afterCr = AfterCr;
  AfterCr = false;
  if (byte == Esc) {
    State = Mode::Escape;
  } else if (byte == '\r') {
    Character('\r', keys);
    AfterCr = true;
  } else if (byte == '\n') {
    if (!afterCr) Character('\r', keys);
  } else if (byte == 0x7F || byte == 0x08) {
    Character(0x08, keys);
  } else if (byte == 0x00) {
    Extended(ScanCtrlTwo, keys);  // Ctrl+@ is the PC's Ctrl+2
  } else if (byte < 0x80) {
    Character(byte, keys);
  } else if (HighBytes) {
    // One byte, one character: a Latin-1 é must not start a UTF-8
    // sequence that takes the next keys with it.
    uint8_t ch;
    if (Cp437FromCodePoint(HighBytes[byte - 0x80], ch) && ch >= 0x20) Character(ch, keys);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    State = Mode::Utf8, CodePoint = byte & 0x1F, MissingBytes = 1, Utf8Length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    State = Mode::Utf8, CodePoint = byte & 0x0F, MissingBytes = 2, Utf8Length = 3;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    State = Mode::Utf8, CodePoint = byte & 0x07, MissingBytes = 3, Utf8Length = 4;
  }
  // Any other byte is no start of a UTF-8 character: dropped.
}

void KeyDecoder::Utf8Byte(uint8_t byte, std::vector<DecodedKey>& keys) {
  if ((byte & 0xC0) != 0x80) {
    State = Mode::Ground;  // the broken character is dropped, the byte starts afresh
    Ground(byte, keys);
    return;
  }
  CodePoint = (CodePoint << 6) | (byte & 0x3F);
  if (--MissingBytes > 0) return;
  State = Mode::Ground;
  uint8_t ch;
  if (!Utf8CodePointValid(CodePoint, Utf8Length)) return;
  if (Cp437FromCodePoint(CodePoint, ch)) {
    if (ch == 0) {
      Extended(ScanCtrlTwo, keys);
    } else {
      Character(ch, keys);
    }
  }
}

void KeyDecoder::BeginSequence(Mode mode) {
  State = mode;
  std::fill(std::begin(Params), std::end(Params), 0);
  ParamCount = 0;
  ParamOpen = false;
  Unknown = false;
  SequenceBytes = 0;
}

void KeyDecoder::SequenceByte(uint8_t byte, std::vector<DecodedKey>& keys) {
  if (++SequenceBytes > MaxSequenceBytes) Unknown = true;
  if (byte >= '0' && byte <= '9') {
    if (!ParamOpen) {
      if (ParamCount < MaxParams) {
        ++ParamCount;
      } else {
        Unknown = true;
      }
      ParamOpen = true;
    }
    int& p = Params[ParamCount - 1];
    p = std::min(p * 10 + (byte - '0'), 9999);
  } else if (byte == ';') {
    if (!ParamOpen) {
      if (ParamCount < MaxParams) {
        ++ParamCount;
      } else {
        Unknown = true;
      }
    }
    ParamOpen = false;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    Unknown = true;  // private markers and intermediates: no key of ours
  } else if (byte >= 0x40 && byte <= 0x7E) {
    Mode mode = State;
    State = Mode::Ground;
    if (Unknown) return;
    if (mode == Mode::Csi) {
      FinishCsi(byte, keys);
    } else {
      FinishSs3(byte, keys);
    }
  } else {
    // A control byte or a non-ASCII one cuts the sequence off; it is a key
    // of its own.
    State = Mode::Ground;
    Ground(byte, keys);
  }
}

void KeyDecoder::FinishCsi(uint8_t final, std::vector<DecodedKey>& keys) {
  int first = ParamCount > 0 ? Params[0] : 0;
  int modifier = ParamCount > 1 ? Params[1] : 1;
  if (ParamCount > 2) return;
  if (final == '~') {
    switch (first) {
      case 1:
      case 7:
        Extended(ScanHome, keys);
        return;
      case 2:
        Extended(ScanInsert, keys);
        return;
      case 3:
        Extended(ScanDelete, keys);
        return;
      case 4:
      case 8:
        Extended(ScanEnd, keys);
        return;
      case 5:
        Extended(ScanPageUp, keys);
        return;
      case 6:
        Extended(ScanPageDown, keys);
        return;
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        FunctionKey(first - 10, modifier, keys);
        return;
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
        FunctionKey(first - 11, modifier, keys);
        return;
      case 23:
      case 24:
        FunctionKey(first - 12, modifier, keys);
        return;
      default:
        break;
    }
    // The Linux console sends Shift+F1..F8 as its F13..F20.
    static constexpr int LinuxShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i) {
      if (first == LinuxShifted[i] && ParamCount < 2) FunctionKey(i + 1, 2, keys);
    }
    return;
  }
  if (final >= 'P' && final <= 'S') {
    // xterm's F1..F4 with a modifier: CSI 1;2P.
    if (ParamCount == 2 && first == 1) FunctionKey(final - 'P' + 1, modifier, keys);
    return;
  }
  if (final == 'Z') {
    Extended(ScanShiftTab, keys);
    return;
  }
  CursorKey(final, keys);
}

void KeyDecoder::FinishSs3(uint8_t final, std::vector<DecodedKey>& keys) {
  // SS3 P..S; older xterms put the modifier in: SS3 2P or SS3 1;2P.
  int modifier = ParamCount > 0 ? Params[ParamCount - 1] : 1;
  if (ParamCount > 2) return;
  if (final >= 'P' && final <= 'S') {
    FunctionKey(final - 'P' + 1, modifier == 0 ? 1 : modifier, keys);
    return;
  }
  if (ParamCount > 0) return;
  if (CursorKey(final, keys)) return;
  if (final == 'M') {
    Character('\r', keys);  // keypad Enter
  } else if (final >= 'j' && final <= 'y') {
    // The application keypad: * + , - . / 0..9
    Character(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']), keys);
  }
}
