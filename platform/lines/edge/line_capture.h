#pragma once
// The capture file of a host line: every byte the UART sent, appended to
// the file in batches of at most Batch bytes. A capture that cannot be written is the sysop's
// loss, never the caller's.
#include <cstddef>
#include <cstdint>
#include <string>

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

  bool IsOpen() const { return Fd >= 0; }
  size_t Waiting() const { return Count; }
  // A byte for the file; once Batch wait, they are written.
  void Add(uint8_t byte) {
    if (Fd < 0) return;
    Pending[Count++] = byte;
    if (Count == Batch) Write();
  }

  static constexpr size_t Batch = 4096;
  std::string Path;

 private:
  int Fd = -1;
  size_t Count = 0;
  uint8_t Pending[Batch];
};
