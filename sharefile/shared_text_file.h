#pragma once
// Text files opened with DOS sharing modes, with a 128-byte buffer, and the
// program-wide open-mode byte. The text layer above (read a line, end of
// file, write, line end) works on the buffer; the four steps beneath it
// (open, fill or empty the buffer, flush, close) reach DOS.
#include <cstdint>

#include "base/short_text.h"

// The DOS open-mode byte for the next open: bits 0-2 access, 4-6 sharing.
extern uint8_t OpenMode;
// The DOS error of the last failed open or create; 0 at the start of every open.
extern uint16_t LastOpenError;

enum OpenRule { ReadDenyWrite, ReadWriteCompatible, ReadDenyNone };
void SetOpenMode(OpenRule rule);

enum class TextFileMode : uint8_t { Closed, Input, Output };

struct SharedTextFile;
using TextFileStep = uint16_t (*)(SharedTextFile& file);

constexpr uint16_t TextBufferSize = 128;
constexpr uint16_t NoHandle = 0xFFFF;

// Statuses of the text layer itself, beside the DOS codes.
constexpr uint16_t FileNotAssigned = 102;  // opened before it was bound
constexpr uint16_t FileNotOpenForInput = 104;
constexpr uint16_t FileNotOpenForOutput = 105;

struct SharedTextFile {
  uint16_t Handle = NoHandle;
  TextFileMode Mode = TextFileMode::Closed;
  uint16_t BufSize = TextBufferSize;
  uint16_t BufPos = 0;
  uint16_t BufEnd = 0;
  uint8_t Buffer[TextBufferSize] = {};
  char Name[80] = {};
  TextFileStep OpenStep = nullptr;
  TextFileStep InOutStep = nullptr;  // fill (input) or empty (output) the buffer
  TextFileStep FlushStep = nullptr;
  TextFileStep CloseStep = nullptr;
  // The first DOS failure while reading or writing since the open; the
  // steps themselves report success, the text layer passes this on.
  uint16_t IoError = 0;
  // The next output open creates a file that must not exist yet.
  bool CreateNew = false;
  // Input opens take a symbolic link at the name under the trust rule of
  // files that several users' doors share (DosLinkRule::Trusted).
  bool TrustedLinksOnly = false;
};

void BindSharedTextFile(SharedTextFile& file, const ShortText<255>& name);
uint16_t OpenSharedTextFile(SharedTextFile& file);
uint16_t FillTextBuffer(SharedTextFile& file);
uint16_t EmptyTextBuffer(SharedTextFile& file);
uint16_t CloseSharedTextFile(SharedTextFile& file);

// The text layer. Each returns the I/O status: 0, or a DOS error code.
// Open for reading (the file is closed first if open).
uint16_t ResetTextFile(SharedTextFile& file);
// Create for writing, cutting an existing file to length 0.
uint16_t RewriteTextFile(SharedTextFile& file);
// Create for writing a file that does not exist yet: 80 when anything is
// at the name, a link included, which is never followed.
uint16_t RewriteNewTextFile(SharedTextFile& file);
// An output file's buffer emptied and its data flushed to the disk, the
// file staying open; the status reports a write that failed since the
// open, or the flush.
uint16_t CommitTextFile(SharedTextFile& file);
// Read a text up to (not including) CR, LF or ^Z, at most 255 bytes (the
// rest of the line is skipped), then skip the line end (through CR and one
// LF, or a bare LF).
uint16_t ReadTextLine(SharedTextFile& file, ShortText<255>& line);
// ^Z or the end of the data is the end of the file; so is a read that
// failed, which IoError then holds.
bool TextEof(SharedTextFile& file);
// The next line: false at the end of the file, with line untouched and
// status 0, or when a read failed, with its DOS error in status (a failed
// read is never taken for the end of the file).
bool ReadNextTextLine(SharedTextFile& file, ShortText<255>& line, uint16_t& status);
uint16_t WriteText(SharedTextFile& file, const ShortText<255>& text);
uint16_t WriteLineEnd(SharedTextFile& file);  // CR LF
// Close; an output file's buffer is emptied first. The status reports a
// write that failed since the open (callers that must know check it).
uint16_t CloseTextFile(SharedTextFile& file);
