#pragma once
// What the modem line and the tty line share at the UART's edge: the
// capture of every byte the UART sent, the pace, the stall, the output that
// waits for the wire, and its drain when the line shuts.
#include <cstddef>
#include <cstdint>

#include "platform/lines/base/byte_queue.h"
#include "platform/lines/base/line_spec.h"
#include "platform/lines/edge/host_line.h"
#include "platform/lines/edge/line_capture.h"
#include "platform/lines/edge/line_pace.h"
#include "platform/lines/edge/line_stall.h"

struct LineEdge : HostLine {
  // At the end of the run, how long output may take to drain (real time),
  // in steps of DrainStepMs.
  static constexpr int ShutDrainMs = 2000;
  static constexpr int DrainStepMs = 10;

 protected:
  // The stall limit and the capture file from the line's flags.
  explicit LineEdge(const LineSpec& lineSpec);

  // A byte the UART sent, for the capture file: written at once when a
  // batch waits, fewer wait for a pump with nothing else to do.
  void CaptureByte(uint8_t byte) { Capture.Add(byte); }
  // Writes the capture file's bytes when the pump moved nothing else.
  void CaptureWhenIdle(bool moved);
  // The wire took count bytes of Output: the stall's wait starts afresh.
  void OutputTaken(size_t count);
  // What the door sent last goes out while the far side takes it, within
  // ShutDrainMs, so that a stalled one cannot hold the end.
  void DrainOutput();

  // For the drain: write what waits (true when bytes moved); whether bytes
  // are still on their way to the wire; wait up to ms for the wire to take
  // more (false when there is nothing to wait on).
  virtual bool WriteWaiting() = 0;
  virtual bool StillToSend() = 0;
  virtual bool AwaitWire(int ms) = 0;

  ByteQueue Output;  // bytes for the wire
  LineCapture Capture;
  LinePace Pace;
  LineStall Stall;
};
