#pragma once
// The capture file of a host line: every byte the UART sent, appended to
// the file in batches of at most Batch bytes. A capture that cannot be
// written is the sysop's loss, never the caller's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/base/byte_queue.h"

struct LineCapture {
  LineCapture() = default;
  LineCapture(const LineCapture&) = delete;
  LineCapture& operator=(const LineCapture&) = delete;
  ~LineCapture() { Close(); }

  // Opens Path for appending; without a path there is nothing to open. On
  // failure false and "cannot open capture file PATH: reason" in error.
  bool Open(std::string& error);
  // Writes what waits, then closes the file.
  void Close();
  // Writes what waits; what the file does not take is dropped.
  void Write();
  // The same, at a look that mostly finds a few followed bytes.
  void WriteAnyWaiting() {
    if (Count == 0 && Tail) {
      const size_t end = Tail->EndIndex();
      if (end != TailFrom) WriteFollowed(end);
    } else if (Count > 0) {
      Write();
    }
  }

  bool IsOpen() const { return Fd >= 0; }
  size_t Waiting() const { return Count + Followed(); }
  // A byte for the file, after those followed; once Batch wait, they are
  // written.
  void Add(uint8_t byte) {
    if (Fd < 0) return;
    Settle();
    Pending[Count++] = byte;
    if (Count == Batch) WritePending();
  }

  // The bytes appended to queue from now on are the UART's too, as sent:
  // the capture takes them from the queue when it settles, with no copy a
  // byte. Until then the queue may only be appended to, and by no more than
  // Room() bytes.
  void Follow(const ByteQueue& queue) {
    Tail = &queue;
    TailFrom = queue.EndIndex();
  }
  // The queue's bytes followed so far taken into the capture (written once
  // Batch wait): the queue may then change in any way, until Follow again.
  void Settle() {
    if (Tail && Tail->EndIndex() != TailFrom) TakeFollowed();
  }
  // How many bytes the followed queue may take before the capture must
  // settle: one short of a full batch, which is written as it fills.
  size_t Room() const { return Fd < 0 ? SIZE_MAX : Batch - 1 - Count - Followed(); }

  static constexpr size_t Batch = 4096;
  std::string Path;

 private:
  size_t Followed() const { return Tail ? Tail->EndIndex() - TailFrom : 0; }
  void TakeFollowed();
  void WritePending();
  void WriteOut(const uint8_t* data, size_t length);
  void WriteFollowed(size_t end);

  int Fd = -1;
  size_t Count = 0;
  uint8_t Pending[Batch];
  const ByteQueue* Tail = nullptr;
  size_t TailFrom = 0;
};
