// The shared edge of the modem line and the tty line.
#include "platform/lines/edge/line_edge.h"

LineEdge::LineEdge(const LineSpec& lineSpec) {
  Stall.LimitMs = static_cast<int64_t>(lineSpec.StallSeconds * 1000);
  Capture.Path = lineSpec.CaptureFile;
}

void LineEdge::CaptureWhenIdle(bool moved) {
  if (Capture.Waiting() > 0 && !moved) Capture.Write();
}

void LineEdge::OutputTaken(size_t count) {
  Output.Drop(count);
  Stall.Moved();
}

void LineEdge::DrainOutput() {
  for (int step = 0; step < ShutDrainMs / DrainStepMs && StillToSend(); ++step) {
    if (WriteWaiting()) continue;
    if (!AwaitWire(DrainStepMs)) break;
  }
}
