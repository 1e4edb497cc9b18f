// A scripted caller as a transport: the door's bytes are what its expects
// match, its sends are what the door reads, its hangup ends the connection.
#include <algorithm>

#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/lines/base/byte_queue.h"
#include "platform/lines/transports/script_transport.h"
#include "platform/pc/clock.h"
#include "platform/script/keyboard_script.h"
#include "platform/script/script.h"
#include "platform/script/script_runner.h"

namespace {

struct ScriptTransport;

struct ScriptCallerAgent : HostAgent {
  explicit ScriptCallerAgent(ScriptTransport& owner) : Owner(owner) {}
  bool Pump(bool waiting) override;
  int64_t NextDeadlineMs() override;
  int64_t QuietUntilMs() override;
  ScriptTransport& Owner;
};

struct ScriptTransport : Transport {
  ScriptTransport(std::vector<ScriptStep> steps, const std::string& name)
      : Runner(std::move(steps), name), Agent(*this) {
    AddHostAgent(&Agent);
  }
  ~ScriptTransport() override { RemoveHostAgent(&Agent); }

  long Read(uint8_t* buffer, size_t capacity) override {
    // The line reads at every pump; the caller types far less often.
    if (Typed.Empty()) return Connected() ? 0 : -1;
    size_t n = std::min(capacity, Typed.Size());
    std::copy_n(Typed.Data(), n, buffer);
    Typed.Drop(n);
    if (n > 0) return static_cast<long>(n);
    return Connected() ? 0 : -1;
  }

  long Write(const uint8_t* data, size_t length) override {
    if (!Connected()) return -1;
    Runner.See(data, length);
    // The caller's script has new output to look at.
    HostNoteWork();
    return static_cast<long>(length);
  }

  // Keys the script typed, or its hang-up, wait for the line.
  bool ReadMayFind() override { return !Typed.Empty() || !Connected(); }

  // A hangup step ends the connection once the keys typed before it are read.
  bool Connected() override { return !Closed && !(Runner.HungUp() && Typed.Empty()); }

  std::string EndCause() const override { return Runner.HungUp() ? "the script hung up" : ""; }

  void Close() override {
    // The door hung up: the caller is gone and its script with it.
    Closed = true;
    Typed.Clear();
    Runner.Stop();
  }

  void AddPollFds(std::vector<pollfd>& fds, bool wantWrite) override {
    (void)fds;
    (void)wantWrite;
  }
  bool DefaultTelnet() const override { return false; }

  ScriptRunner Runner;
  ScriptCallerAgent Agent;
  ByteQueue Typed;
  std::vector<TypedKey> Keys;
  bool Closed = false;
};

bool ScriptCallerAgent::Pump(bool) {
  ScriptTransport& t = Owner;
  if (t.Closed) return false;
  t.Keys.clear();
  bool did = t.Runner.Step(ClockMillis(), t.Keys);
  for (const TypedKey& key : t.Keys) {
    // A caller's line carries characters only; extended keys are the local
    // keyboard's (CheckScriptSide refuses them in a caller's script).
    if (key.Char != 0 || key.ScanCode == 0) t.Typed.Add(key.Char);
  }
  if (t.Runner.Failed()) RequestMachineStop(t.Runner.FailureMessage(), MachineErrorExit);
  return did;
}

int64_t ScriptCallerAgent::NextDeadlineMs() {
  return Owner.Closed ? -1 : Owner.Runner.NextDeadline();
}

int64_t ScriptCallerAgent::QuietUntilMs() {
  return Owner.Closed ? QuietForEver : Owner.Runner.QuietUntilMs();
}

}  // namespace

std::unique_ptr<Transport> MakeScriptTransport(std::vector<ScriptStep> steps,
                                               const std::string& name) {
  return std::make_unique<ScriptTransport>(std::move(steps), name);
}

std::unique_ptr<Transport> MakeScriptTransport(std::vector<ScriptStep> steps) {
  return MakeScriptTransport(std::move(steps), "caller script");
}

std::unique_ptr<Transport> OpenScriptTransport(const std::string& path, std::string& error) {
  std::vector<ScriptStep> steps;
  if (!ParseScript(path, steps, error) || !CheckScriptSide(steps, true, path, error))
    return nullptr;
  return MakeScriptTransport(std::move(steps), path);
}
