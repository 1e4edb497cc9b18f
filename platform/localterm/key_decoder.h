#pragma once
// Terminal input bytes to PC keys: characters as CP437, Enter as CR,
// Backspace and Delete as 08h, and the escape sequences of xterm-style
// terminals, tmux and the Linux console as extended keys (0 and a scan
// code). Pure and incremental: it sees only the bytes and a "time passed"
// call, so any byte sequence can be fed to it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedKey {
  uint8_t Char;      // 0 for an extended key
  uint8_t ScanCode;  // the extended key's scan code; 0 for a character
  bool operator==(const DecodedKey&) const = default;
};

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Escape key.
constexpr int EscapeWaitMs = 40;

struct KeyDecoder {
  enum class Mode { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };

  // Decodes one more byte; finished keys are appended to keys.
  void Feed(uint8_t byte, std::vector<DecodedKey>& keys);
  void Feed(const uint8_t* bytes, size_t count, std::vector<DecodedKey>& keys);
  // Nothing has come for EscapeWaitMs: a lone ESC is the Escape key, an
  // unfinished sequence or character is dropped.
  void TimePassed(std::vector<DecodedKey>& keys);
  // Part of a key has come and the rest is awaited.
  bool Waiting() const { return State != Mode::Ground; }

  // The code points of bytes 80h-FFh in the terminal's single-byte
  // character set (0: no character), for a terminal that is not UTF-8;
  // nullptr: the terminal speaks UTF-8.
  const uint32_t* HighBytes = nullptr;

  Mode State = Mode::Ground;
  bool AfterCr = false;  // the LF of a CR LF pair is the same Enter
  // The escape sequence in progress.
  static constexpr int MaxParams = 4;
  static constexpr int MaxSequenceBytes = 32;
  int Params[MaxParams] = {};
  int ParamCount = 0;
  bool ParamOpen = false;
  bool Unknown = false;  // private markers, intermediates or overlength: dropped at the end
  int SequenceBytes = 0;
  // The UTF-8 character in progress.
  uint32_t CodePoint = 0;
  int Utf8Length = 0;  // the whole length of the character being read
  int MissingBytes = 0;

 private:
  void Ground(uint8_t byte, std::vector<DecodedKey>& keys);
  void BeginSequence(Mode mode);
  void SequenceByte(uint8_t byte, std::vector<DecodedKey>& keys);
  void FinishCsi(uint8_t final, std::vector<DecodedKey>& keys);
  void FinishSs3(uint8_t final, std::vector<DecodedKey>& keys);
  void Utf8Byte(uint8_t byte, std::vector<DecodedKey>& keys);
};
