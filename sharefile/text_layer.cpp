// The text layer over a shared text file's buffer: lines that end in CR LF
// (or a bare LF, as files edited on Linux have), ^Z as the end of the file.
#include "sharefile/shared_text_file.h"

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndOfFileMark = 0x1A;

// The next byte of an input file without taking it; false at the end of
// the data.
bool PeekByte(SharedTextFile& file, uint8_t& byte) {
  if (file.BufPos >= file.BufEnd) {
    if (file.InOutStep) file.InOutStep(file);
    if (file.BufEnd > TextBufferSize) file.BufEnd = 0;
    if (file.BufPos >= file.BufEnd) return false;
  }
  byte = file.Buffer[file.BufPos];
  return true;
}

uint16_t OpenText(SharedTextFile& file, TextFileMode mode) {
  if (file.Mode != TextFileMode::Closed) CloseTextFile(file);
  if (!file.OpenStep) return FileNotAssigned;
  file.Mode = mode;
  file.BufPos = 0;
  file.BufEnd = 0;
  file.IoError = 0;
  uint16_t result = file.OpenStep(file);
  if (result) file.Mode = TextFileMode::Closed;
  return result;
}

uint16_t PutByte(SharedTextFile& file, uint8_t byte) {
  if (file.BufPos >= TextBufferSize || file.BufPos >= file.BufSize) {
    if (file.InOutStep) file.InOutStep(file);
    if (file.BufPos >= TextBufferSize) file.BufPos = 0;
  }
  file.Buffer[file.BufPos++] = byte;
  return 0;
}

void FlushStatement(SharedTextFile& file) {
  if (file.FlushStep) file.FlushStep(file);
}

}  // namespace

uint16_t ResetTextFile(SharedTextFile& file) {
  return OpenText(file, TextFileMode::Input);
}

uint16_t RewriteTextFile(SharedTextFile& file) {
  return OpenText(file, TextFileMode::Output);
}

uint16_t RewriteNewTextFile(SharedTextFile& file) {
  file.CreateNew = true;
  uint16_t result = OpenText(file, TextFileMode::Output);
  file.CreateNew = false;
  return result;
}

uint16_t ReadTextLine(SharedTextFile& file, ShortText<255>& line) {
  line.Length = 0;
  if (file.Mode != TextFileMode::Input) return FileNotOpenForInput;
  uint8_t byte;
  // The text, then the rest of an over-long line, up to CR, LF or ^Z.
  while (PeekByte(file, byte) && byte != CarriageReturn && byte != LineFeed &&
         byte != EndOfFileMark) {
    if (line.Length < 255) line.Chars[line.Length++] = byte;
    ++file.BufPos;
  }
  // The line end: the CR and one LF right after it, or a bare LF; ^Z stays.
  // An LF right after CR LF belongs to that line end too: a file whose
  // lines end CR LF LF holds no empty lines between them.
  if (PeekByte(file, byte) && byte == CarriageReturn) {
    ++file.BufPos;
    if (PeekByte(file, byte) && byte == LineFeed) {
      ++file.BufPos;
      if (PeekByte(file, byte) && byte == LineFeed) ++file.BufPos;
    }
  } else if (PeekByte(file, byte) && byte == LineFeed) {
    ++file.BufPos;
  }
  FlushStatement(file);
  return file.IoError;
}

bool TextEof(SharedTextFile& file) {
  if (file.Mode != TextFileMode::Input) return true;
  uint8_t byte;
  return !PeekByte(file, byte) || byte == EndOfFileMark;
}

bool ReadNextTextLine(SharedTextFile& file, ShortText<255>& line, uint16_t& status) {
  if (file.Mode != TextFileMode::Input) {
    status = FileNotOpenForInput;
    return false;
  }
  if (TextEof(file)) {
    status = file.IoError;
    return false;
  }
  status = ReadTextLine(file, line);
  return status == 0;
}

uint16_t WriteText(SharedTextFile& file, const ShortText<255>& text) {
  if (file.Mode != TextFileMode::Output) return FileNotOpenForOutput;
  for (int i = 0; i < text.Length; ++i) PutByte(file, text.Chars[i]);
  FlushStatement(file);
  return file.IoError;
}

uint16_t WriteLineEnd(SharedTextFile& file) {
  if (file.Mode != TextFileMode::Output) return FileNotOpenForOutput;
  PutByte(file, CarriageReturn);
  PutByte(file, LineFeed);
  FlushStatement(file);
  return file.IoError;
}

uint16_t CloseTextFile(SharedTextFile& file) {
  if (file.Mode == TextFileMode::Closed) return 0;
  if (file.Mode == TextFileMode::Output && file.BufPos > 0 && file.InOutStep) {
    file.InOutStep(file);
  }
  if (file.CloseStep) file.CloseStep(file);
  file.Mode = TextFileMode::Closed;
  return file.IoError;
}
