// The four steps of a shared text file: open, fill or empty the buffer,
// flush, close.
#include "sharefile/shared_text_file.h"

#include <cstring>

#include "platform/dos/files.h"

namespace {

// Names of up to 64 characters are kept; a longer one is cut to 64.
constexpr size_t MaxBoundName = 64;

uint16_t FlushNothing(SharedTextFile&) {
  return 0;
}

void NoteIoError(SharedTextFile& file, uint16_t error) {
  if (file.IoError == 0) file.IoError = error;
}

uint16_t BufferCapacity(const SharedTextFile& file) {
  return file.BufSize < TextBufferSize ? file.BufSize : TextBufferSize;
}

}  // namespace

void BindSharedTextFile(SharedTextFile& file, const ShortText<255>& name) {
  // A file bound again while open would lose its handle (and keep its
  // sharing locks), so it is closed first.
  if (file.Mode != TextFileMode::Closed) CloseTextFile(file);
  file.Handle = NoHandle;
  file.Mode = TextFileMode::Closed;
  file.BufSize = TextBufferSize;
  file.BufPos = 0;
  file.BufEnd = 0;
  file.IoError = 0;
  file.OpenStep = OpenSharedTextFile;
  file.InOutStep = nullptr;
  file.FlushStep = nullptr;
  file.CloseStep = nullptr;
  std::memset(file.Name, 0, sizeof file.Name);
  size_t length = name.Length < MaxBoundName ? name.Length : MaxBoundName;
  const void* zero = std::memchr(name.Chars, 0, length);
  if (zero) length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - name.Chars);
  std::memcpy(file.Name, name.Chars, length);
}

uint16_t OpenSharedTextFile(SharedTextFile& file) {
  file.CloseStep = CloseSharedTextFile;
  file.FlushStep = FlushNothing;

  char dosName[sizeof file.Name + 1] = {};
  std::memcpy(dosName, file.Name, sizeof file.Name);

  LastOpenError = 0;
  uint16_t handle = NoHandle;
  uint16_t error;
  if (file.Mode == TextFileMode::Input) {
    SetOpenMode(ReadDenyNone);
    error = DosOpen(dosName, OpenMode, handle,
                    file.TrustedLinksOnly ? DosLinkRule::Trusted : DosLinkRule::Host);
    file.InOutStep = FillTextBuffer;
  } else {
    error = file.CreateNew ? DosCreateNew(dosName, 0, handle) : DosCreate(dosName, 0, handle);
    file.InOutStep = EmptyTextBuffer;
  }
  if (error) {
    file.Handle = NoHandle;
    LastOpenError = error;
  } else {
    file.Handle = handle;
  }
  file.BufPos = 0;
  file.BufEnd = 0;
  uint16_t result = file.Handle == NoHandle ? LastOpenError : 0;
  SetOpenMode(ReadWriteCompatible);
  return result;
}

uint16_t FillTextBuffer(SharedTextFile& file) {
  file.BufPos = 0;
  file.BufEnd = 0;
  // After a failed read the input stays at its end: the count DOS gives
  // with an error is no number of bytes.
  if (file.IoError) return 0;
  uint16_t done = 0;
  uint16_t error = DosRead(file.Handle, file.Buffer, BufferCapacity(file), done);
  if (error) {
    NoteIoError(file, error);
    return 0;
  }
  file.BufEnd = done < BufferCapacity(file) ? done : BufferCapacity(file);
  return 0;
}

uint16_t EmptyTextBuffer(SharedTextFile& file) {
  uint16_t count = file.BufPos < BufferCapacity(file) ? file.BufPos : BufferCapacity(file);
  if (count > 0) {
    uint16_t done = 0;
    uint16_t error = DosWrite(file.Handle, file.Buffer, count, done);
    if (error) {
      NoteIoError(file, error);
    } else if (done < count) {
      NoteIoError(file, DosWriteFault);
    }
  }
  file.BufPos = 0;
  file.BufEnd = 0;
  return 0;
}

uint16_t CloseSharedTextFile(SharedTextFile& file) {
  // A close that fails on a file being written may have lost its last
  // data (a network disk writes at the close): the text layer's close
  // reports it.
  const uint16_t error = DosClose(file.Handle);
  if (file.Mode == TextFileMode::Output) NoteIoError(file, error);
  file.Handle = NoHandle;
  file.BufPos = 0;
  file.BufEnd = 0;
  SetOpenMode(ReadWriteCompatible);
  return 0;
}

uint16_t CommitTextFile(SharedTextFile& file) {
  if (file.Mode != TextFileMode::Output) return FileNotOpenForOutput;
  if (file.BufPos > 0) EmptyTextBuffer(file);
  if (file.IoError == 0) NoteIoError(file, DosCommit(file.Handle));
  return file.IoError;
}
