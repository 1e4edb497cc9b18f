// The local screen's cost per byte: the door echoes every character it
// sends through DOS output and the ANSI driver, and every key passes the
// decoder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/localterm/key_decoder.h"

namespace {

// A coloured question line as the door writes it, ending in a line feed so
// the screen scrolls as in play.
const std::string QuestionLine =
    "\x1b[36;40;1mWhich planet has the shortest day of the eight?\r\n\x1b[00;40m";

void BM_DosCharOut(benchmark::State& state) {
  ResetScreen();
  for (auto _ : state) {
    for (char c : QuestionLine) DosCharOut(static_cast<uint8_t>(c));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * QuestionLine.size()));
}
BENCHMARK(BM_DosCharOut);

void BM_ConsoleWrite(benchmark::State& state) {
  ResetScreen();
  Window(1, 1, 80, 24);
  const std::string line = "Which planet has the shortest day of the eight?\r\n";
  for (auto _ : state) ConsoleWrite(line);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ConsoleWrite);

void BM_ScreenText(benchmark::State& state) {
  ResetScreen();
  for (int i = 0; i < 30; ++i) {
    for (char c : QuestionLine) DosCharOut(static_cast<uint8_t>(c));
  }
  for (auto _ : state) benchmark::DoNotOptimize(ScreenText());
}
BENCHMARK(BM_ScreenText);

void BM_KeyDecoder(benchmark::State& state) {
  const std::string input = "abc\r\x1b[1;2P\x1b[20;2~\u00e9\x1bOP\x1b[[A\x7f";
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (auto _ : state) {
    for (char c : input) decoder.Feed(static_cast<uint8_t>(c), keys);
    keys.clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_KeyDecoder);

}  // namespace
