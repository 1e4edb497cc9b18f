// Subject sets: the subject comment above each question, a build of only
// some subjects, the subjects listed with counts; and an Open Trivia DB
// set's category, difficulty and HTML tags through the import.
#include <gtest/gtest.h>

#include "tests/tools/tool_dir.h"
#include "tools/html_text.h"
#include "tools/question_import.h"
#include "tools/question_source.h"
#include "tools/question_subjects.h"

namespace {

std::string Question(const std::string& text) {
  return "Q " + text + "\n1 a\n2 b\n3 c\n4 d\nA 1\n";
}

// The header comment is no question's subject: a blank line stands between.
const std::string Source =
    "# a header\n#   Science: 2 questions\n\n"
    "# Science\n" +
    Question("Water?") +
    "\n"
    "# other words\n# History, hard\n" +
    Question("Rome?") +
    "\n"
    "# science, HARD\r\n" +
    Question("Atoms?") + "# a note inside\n\n" + Question("No subject?") +
    "\n"
    "#\tHistory \n" +
    Question("Troy?");

TEST(QuestionSubjects, TheCommentRightAboveEachQuestion) {
  const std::vector<QuestionSubject> subjects = QuestionSubjects(Source);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Science", false}, {"History", true}, {"science", true}, {"", false}, {"History", false}};
  ASSERT_EQ(subjects.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(subjects[i].Name, expected[i].first) << i;
    EXPECT_EQ(subjects[i].Hard, expected[i].second) << i;
  }
  std::vector<std::string> lines;
  for (const SubjectCount& count : CountSubjects(subjects))
    lines.push_back(SubjectCountLine(count));
  EXPECT_EQ(lines, (std::vector<std::string>{"Science: 2 questions, 1 hard",
                                             "History: 2 questions, 1 hard",
                                             "(no subject): 1 question, 0 hard"}));
}

TEST(HtmlText, TagsBecomePlainTextAndOtherAnglesStay) {
  const std::pair<const char*, const char*> cases[] = {
      {"H<sub>2</sub>O", "H2O"},
      {"E = mc<sup>2</sup>, <i>really</i>?", "E = mc2, really?"},
      {"one<br>two<br/>three", "one two three"},
      {"3 < 4 and 5 > 2", "3 < 4 and 5 > 2"},
      {"is x<y true?", "is x<y true?"},
      {"<b>AT&amp;T</b> &lt;", "AT&amp;T &lt;"},
      {"caf\xc3\xa9 <em>cr\xc3\xa8me</em>", "caf\xc3\xa9 cr\xc3\xa8me"},
      {"no tags & no angles", "no tags & no angles"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(WithoutHtmlTags(text), plain) << text;
}

using SubjectTool = ToolDir;

TEST_F(SubjectTool, BuildOfChosenSubjectsAndTheirList) {
  Write("q.txt", Source);
  ASSERT_EQ(Run("subjects q.txt"), 0) << Read("err.txt");
  EXPECT_EQ(Read("out.txt"),
            "Science: 2 questions, 1 hard\nHistory: 2 questions, 1 hard\n"
            "(no subject): 1 question, 0 hard\n5 questions in 3 subjects\n");

  ASSERT_EQ(Run("build --subject history q.txt -o H.DAT"), 0) << Read("err.txt");
  ASSERT_EQ(Run("dump H.DAT"), 0);
  EXPECT_EQ(Read("out.txt"), Question("Rome?") + "\n" + Question("Troy?"));
  ASSERT_EQ(Run("build q.txt --subject Science -o S.DAT --subject HISTORY"), 0);
  ASSERT_EQ(Run("dump S.DAT"), 0);
  EXPECT_EQ(Read("out.txt"), Question("Water?") + "\n" + Question("Rome?") + "\n" +
                                 Question("Atoms?") + "\n" + Question("Troy?"));

  // A subject no question has, or a source with a fault, writes nothing.
  EXPECT_EQ(Run("build q.txt -o X.DAT --subject Geography"), 1);
  EXPECT_EQ(Read("err.txt"),
            "q.txt: no question of the subject \"Geography\"; the subjects are "
            "\"Science\", \"History\"\n");
  Write("bad.txt", "# Science\nQ Water?\n1 a\nA 1\n");
  EXPECT_EQ(Run("build bad.txt -o X.DAT --subject Science"), 1);
  EXPECT_EQ(Run("subjects bad.txt"), 1);
  EXPECT_NE(Read("err.txt").find("bad.txt:2: question has no answer 2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/X.DAT"));
  for (const char* args :
       {"build q.txt -o X.DAT --subject", "build q.txt --subject x", "subjects", "subjects a b"}) {
    EXPECT_EQ(Run(args), 2) << args;
  }
}

// An Open Trivia DB set, HTML-encoded as the API serves it by default.
const char* const Set = R"({"response_code":0,"results":[
  {"type":"multiple","difficulty":"hard","category":"Science &amp; Nature",
   "question":"What is H&lt;sub&gt;2&lt;/sub&gt;O better known as?",
   "correct_answer":"Water","incorrect_answers":["Salt","<i>Sand</i>","Air"]},
  {"type":"multiple","difficulty":"easy","category":"History",
   "question":"Who was the first Roman emperor?",
   "correct_answer":"Augustus","incorrect_answers":["Nero","Caligula","Trajan"]},
  {"type":"multiple","question":"No category?",
   "correct_answer":"Yes","incorrect_answers":["No","Maybe","Never"]}]})";

TEST_F(SubjectTool, ImportKeepsCategoryDifficultyAndPlainText) {
  Write("set.json", Set);
  ASSERT_EQ(Run("import set.json --seed=3 -o q.txt"), 0) << Read("err.txt");
  const std::string source = Read("q.txt");
  EXPECT_NE(source.find("# Science & Nature, hard\nQ What is H2O better known as?\n"),
            std::string::npos)
      << source;
  EXPECT_NE(source.find("# History\nQ Who was the first Roman emperor?\n"), std::string::npos);
  // The place in the set closes each question, apart from its subject.
  EXPECT_NE(source.find("\n# results[0]\n\n# History\n"), std::string::npos);
  EXPECT_NE(source.find(" Sand\n"), std::string::npos);
  ASSERT_EQ(Run("subjects q.txt"), 0) << Read("err.txt");
  EXPECT_EQ(Read("out.txt"),
            "Science & Nature: 1 question, 1 hard\nHistory: 1 question, 0 hard\n"
            "(no subject): 1 question, 0 hard\n3 questions in 3 subjects\n");
  ASSERT_EQ(Run("build q.txt -o Q.DAT --subject 'science & nature'"), 0) << Read("err.txt");
  ASSERT_EQ(Run("check Q.DAT"), 0);
  EXPECT_EQ(Read("out.txt"), "Q.DAT: 1 records, all sound\n");
}

TEST(QuestionSubjects, TheShippedSourceHasASubjectForEveryQuestion) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/data/questions.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(source, records, problems));
  const std::vector<QuestionSubject> subjects = QuestionSubjects(source);
  ASSERT_EQ(subjects.size(), records.size());
  for (const SubjectCount& count : CountSubjects(subjects)) EXPECT_FALSE(count.Name.empty());
}

}  // namespace
