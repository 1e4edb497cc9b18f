#pragma once
// End-to-end support: a node directory made for one test, the real binary
// run in it (headless, or in a real terminal under tmux), and what it left.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct NodeDir {
  std::string Path;
  NodeDir();  // a fresh directory holding the shipped QUORIXTG.DAT
  ~NodeDir();
  std::string File(const std::string& name) const { return Path + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
};

struct RunResult {
  int ExitCode = -1;  // the process's exit code; 128 + n when signal n ended it
  std::string Out, Err;
};

// Run quorixtg with these arguments in the directory; stdin is /dev/null.
// A run that has not ended after boundSeconds of real time is killed and
// reported with exit code -1 (a hang is a failure, not a wait).
RunResult RunQuorix(const NodeDir& dir, const std::vector<std::string>& args,
                    int boundSeconds = 60);

// Starts quorixtg with these arguments in the directory as a child; stdin
// /dev/null, stdout and stderr into .stdout and .stderr there. inChild runs
// in the child just before the program starts.
pid_t StartQuorix(const NodeDir& dir, const std::vector<std::string>& args,
                  const std::function<void()>& inChild = {});

// The child's exit code (128 + n when signal n ended it), or -1 when it was
// still running after boundSeconds of real time (it is then killed).
int WaitChild(pid_t pid, int boundSeconds);

// Lines in the door's CR LF text files.
std::string CrLf(const std::vector<std::string>& lines);

// A keyboard or caller script that plays a whole game: the colour question
// answered with colourKey, then `answers` answers of key answerKey, then Q
// at the next question.
std::string GameScript(char colourKey, int answers, char answerKey);

// A real terminal: a tmux session of 80 x 25 running a command, on a tmux
// server of its own whose socket lies in the work directory.
struct Tmux {
  std::string Name;
  explicit Tmux(const std::string& command, const std::string& workDir, int columns = 80,
                int rows = 25);
  ~Tmux();
  std::string Capture() const;                                // the pane's text now
  void SendKeys(const std::vector<std::string>& keys) const;  // tmux key names or literal text
  // Waits (bounded) until the pane shows the text; false when it never does.
  bool WaitFor(const std::string& text, int boundSeconds = 30) const;
  bool Alive() const;
  // The tmux command line for this session's server.
  std::string Command(const std::string& what) const;
  // The exit code of the command once it has ended (bounded wait), or -1.
  int WaitExit(int boundSeconds = 30) const;

 private:
  std::string socket_;
  std::string exitFile_;
};

// Waits (bounded) until the pane shows the question after `answered`
// answers: its score line's RIGHT and WRONG add up to that number, so the
// sum tells one question's screen from the one before.
bool WaitForQuestion(const Tmux& term, int answered);
