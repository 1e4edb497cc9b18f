// The real binary with installed files: --data lends the question and
// limits files to a node folder that has none, --questions names the
// question file whatever the folder holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/headless.h"
#include "tests/support/node_dir.h"

namespace {

// A question file of one record (two lines of 60, four answers of 30, the
// key) whose question reads text.
std::string OneQuestion(const std::string& text) {
  std::string record;
  auto put = [&record](const std::string& s, size_t width) {
    record += char(s.size());
    record += s;
    record.append(width - s.size(), '\0');
  };
  put(text, 60);
  put("\\", 60);
  for (const char* answer : {"One", "Two", "Three", "Four"}) put(answer, 30);
  record += '2';
  return record;
}

const char kKeys[] =
    "expect [y/n]\nsend n\nexpect Enter Answer\nscreen first.txt\nsend q\nexpect Thank you\n";

TEST(DataFiles, TheNodeFolderFirstThenTheDataFolderAndQuestionsOverAll) {
  const struct {
    const char* Name;
    bool NodeQuestions;  // the node folder holds a question file of its own
    bool Data, Questions;
    const char* Shown;  // the question played
    bool LimitsFromData;
  } cases[] = {
      {"the data folder's files, lower-case names", false, true, false, "FROM THE DATA FOLDER",
       true},
      {"the node folder's question file first", true, true, false, "FROM THE NODE FOLDER", true},
      {"--questions over the node folder's", true, true, true, "FROM THE QUESTIONS OPTION", true},
      {"--questions alone", false, false, true, "FROM THE QUESTIONS OPTION", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node, data;
    unlink(node.File("QUORIXTG.DAT").c_str());
    unlink(data.File("QUORIXTG.DAT").c_str());
    if (c.NodeQuestions) node.Write("QUORIXTG.DAT", OneQuestion("FROM THE NODE FOLDER"));
    data.Write("quorixtg.dat", OneQuestion("FROM THE DATA FOLDER"));
    data.Write("Quorixtg.Lmt", "10,5\r\n");  // local play is level 10
    data.Write("asked.dat", OneQuestion("FROM THE QUESTIONS OPTION"));
    node.Write("keys.txt", kKeys);
    std::vector<std::string> args = kHeadless;
    if (c.Data) args.push_back("--data=" + data.Path);
    if (c.Questions) args.push_back("--questions=" + data.File("asked.dat"));
    args.push_back("/L");
    RunResult r = RunQuorix(node, args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err << node.Read("screen.txt");
    const std::string first = node.Read("first.txt");
    EXPECT_NE(first.find(c.Shown), std::string::npos) << first;
    EXPECT_NE(first.find(c.LimitsFromData ? "with 5 remaining" : "with 20 remaining"),
              std::string::npos)
        << first;
    EXPECT_FALSE(node.Exists("QUORIXTG.DAT") && !c.NodeQuestions) << "nothing copied in";
  }
}

TEST(DataFiles, AMissingFolderOrFileIsRefusedBeforeTheDoorStarts) {
  const struct {
    const char* Option;
    const char* Said;
  } cases[] = {
      {"--data=/nonexistent/quorixtg", "quorixtg: --data=/nonexistent/quorixtg: no such directory"},
      {"--questions=/nonexistent/q.dat", "quorixtg: --questions=/nonexistent/q.dat: no such file"},
      {"--data=", "bad option --data="},
  };
  for (const auto& c : cases) {
    NodeDir node;
    RunResult r = RunQuorix(node, {"--console=none", c.Option, "/L"});
    EXPECT_EQ(r.ExitCode, 125) << c.Option;
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
  }
}

}  // namespace
