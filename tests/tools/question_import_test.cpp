// The importer: the RFC 4180 reader, Open Trivia DB's JSON in its three
// encodings, the fit of each question into the door's fields, and the
// program on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/tools/tool_dir.h"
#include "tools/csv_reader.h"
#include "tools/question_import.h"
#include "tools/question_source.h"

namespace {

TEST(CsvReader, RecordsFieldsAndTheirLines) {
  const std::string text =
      "a,b,c\r\n"
      "\r\n"
      "\"quoted, with comma\",\"a \"\"quote\"\"\",\"\"\n"
      "\"two\r\nlines\",x,\n"
      ",,\n"
      "last,line";
  std::vector<CsvRecord> records;
  std::string error;
  ASSERT_TRUE(ReadCsv(text, records, error)) << error;
  ASSERT_EQ(records.size(), 5u);
  const std::vector<std::vector<std::string>> fields = {
      {"a", "b", "c"},           {"quoted, with comma", "a \"quote\"", ""},
      {"two\r\nlines", "x", ""}, {"", "", ""},
      {"last", "line"},
  };
  const int lines[] = {1, 3, 4, 6, 7};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].Fields, fields[i]) << i;
    EXPECT_EQ(records[i].Line, lines[i]) << i;
  }
}

TEST(CsvReader, QuotesThatDoNotBelongAreErrorsAtTheirPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"a,b\nc,d\"e\n", "a quote inside a field that is not quoted at line 2, column 4"},
      {"a,\"b\"c\n", "text after a closing quote at line 1, column 6"},
      {"a\n\"b,\nc\n", "the quoted field begun at line 2, column 1 is never closed"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<CsvRecord> records;
    std::string error;
    EXPECT_FALSE(ReadCsv(text, records, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// One multiple-choice and one true/false question, as the API serves them.
const char* const JsonHtml =
    R"({"response_code":0,"results":[
  {"type":"multiple","difficulty":"hard","category":"Art",
   "question":"Who painted &ldquo;The Swing&rdquo; &amp; when?",
   "correct_answer":"Fragonard","incorrect_answers":["Boucher","Watteau","Chardin"]},
  {"type":"boolean","question":"Ice is water.","correct_answer":"True",
   "incorrect_answers":["False"]}]})";
const char* const JsonUrl3986 =
    R"([{"type": "multiple", "question": "Who%20painted%20%E2%80%9CThe%20Swing%E2%80%9D%20%26%20when%3F", "correct_answer": "Fragonard", "incorrect_answers": ["Boucher", "Watteau", "Chardin"]}, {"type": "boolean", "question": "Ice%20is%20water.", "correct_answer": "True", "incorrect_answers": ["False"]}])";
const char* const JsonBase64 =
    R"({"response_code":0,"results":[{"type": "bXVsdGlwbGU=", "question": "V2hvIHBhaW50ZWQg4oCcVGhlIFN3aW5n4oCdICYgd2hlbj8=", "correct_answer": "RnJhZ29uYXJk", "incorrect_answers": ["Qm91Y2hlcg==", "V2F0dGVhdQ==", "Q2hhcmRpbg=="]}, {"type": "Ym9vbGVhbg==", "question": "SWNlIGlzIHdhdGVyLg==", "correct_answer": "VHJ1ZQ==", "incorrect_answers": ["RmFsc2U="]}]})";

TEST(OpenTriviaJson, EveryEncodingGivesTheSameQuestions) {
  for (const char* text : {JsonHtml, JsonUrl3986, JsonBase64}) {
    SCOPED_TRACE(text);
    std::vector<ForeignQuestion> questions;
    std::string error;
    ASSERT_TRUE(ReadOpenTriviaJson(text, questions, error)) << error;
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].Position, "results[0]");
    EXPECT_EQ(questions[0].Question, "Who painted \u201cThe Swing\u201d & when?");
    EXPECT_EQ(questions[0].Correct, "Fragonard");
    EXPECT_EQ(questions[0].Wrong, (std::vector<std::string>{"Boucher", "Watteau", "Chardin"}));
    EXPECT_EQ(questions[0].Skip, "");
    EXPECT_EQ(questions[1].Skip, "true/false");
  }
}

TEST(OpenTriviaJson, EntitiesAndFaults) {
  std::vector<ForeignQuestion> questions;
  std::string error;
  ASSERT_TRUE(ReadOpenTriviaJson(
      R"([{"question":"&quot;&#039;&eacute;&#xE9;&#233;&bogus; &amp &#99999999;","correct_answer":"a","incorrect_answers":["b","c","d"]},
          7, {"type":"multiple","question":"q"}, {"type":"ordering","question":"q"},
          {"question":"q","correct_answer":"a","incorrect_answers":["b",3]}])",
      questions, error))
      << error;
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_EQ(questions[0].Question, "\"'\u00e9\u00e9\u00e9&bogus; &amp \ufffd");
  EXPECT_EQ(questions[1].Fault, "not an object");
  EXPECT_EQ(questions[2].Fault, "no correct_answer text");
  EXPECT_EQ(questions[3].Fault, "of type \"ordering\", not multiple choice");
  EXPECT_EQ(questions[4].Fault, "an incorrect answer is no text in the list's encoding");

  const std::pair<const char*, const char*> bad[] = {
      {"{\"results\": [1,}", "not JSON: parse error at line 1, column 16"},
      {"{\"response_code\":1,\"results\":[]}",
       "the response's response_code is 1: it holds no questions"},
      {"{\"questions\":[]}", "neither an Open Trivia DB response nor its results list"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ReadOpenTriviaJson(text, questions, error));
    EXPECT_EQ(error.substr(0, std::string(message).size()), message);
  }
}

TEST(QuestionCsv, HeaderAndRecords) {
  std::vector<ForeignQuestion> questions;
  std::string error;
  ASSERT_TRUE(
      ReadQuestionCsv("\xEF\xBB\xBFquestion,correct,wrong1,wrong2,wrong3\r\n"
                      "Q?,a,b,c,d\r\n"
                      "too few,a,b\r\n",
                      questions, error))
      << error;
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].Position, "line 2");
  EXPECT_EQ(questions[0].Question, "Q?");
  EXPECT_EQ(questions[0].Wrong, (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(questions[1].Fault, "3 fields, where the header has 5");
  EXPECT_FALSE(ReadQuestionCsv("q,c,w1,w2,w3\nQ?,a,b,c,d\n", questions, error));
  EXPECT_EQ(error, "the first line must be the header question,correct,wrong1,wrong2,wrong3");
}

ForeignQuestion Question(const std::string& text, const std::string& correct = "right",
                         std::vector<std::string> wrong = {"w1", "w2", "w3"}) {
  ForeignQuestion q;
  q.Position = "line 9";
  q.Question = text;
  q.Correct = correct;
  q.Wrong = std::move(wrong);
  return q;
}

std::string Text(const QuestionText60& t) {
  return std::string(reinterpret_cast<const char*>(t.Chars), t.Length);
}
std::string Text(const QuestionText30& t) {
  return std::string(reinterpret_cast<const char*>(t.Chars), t.Length);
}

// The import's source, built into records.
std::vector<QuestionRecord> Built(const std::string& source) {
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  EXPECT_TRUE(ParseQuestionSource(source, records, problems))
      << problems[0].Line << ": " << problems[0].What << "\n"
      << source;
  return records;
}

TEST(QuestionImport, TheQuestionIsSplitAtAWordBoundary) {
  struct Case {
    const char* Name;
    std::string Question;
    std::string Line1, Line2;  // Line2 "\\" for one line
  };
  const Case cases[] = {
      {"fits one line", std::string(60, 'x'), std::string(60, 'x'), "\\"},
      {"break at the last blank that fits", "one two three " + std::string(50, 'x'),
       "one two three", std::string(50, 'x')},
      {"the first line filled", std::string(57, 'a') + " b cc", std::string(57, 'a') + " b", "cc"},
      {"blanks gathered", "  one\t\ttwo\r\n three  ", "one two three", "\\"},
      {"a second line never starts with a marker", "start " + std::string(52, 'a') + " ;x", "start",
       std::string(52, 'a') + " ;x"},
      {"120 characters at the middle", std::string(60, 'a') + " " + std::string(59, 'b'),
       std::string(60, 'a'), std::string(59, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ImportSummary summary;
    const std::vector<QuestionRecord> records =
        Built(ImportQuestions({Question(c.Question)}, 1, summary));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].QuestionLines[0]), c.Line1);
    EXPECT_EQ(Text(records[0].QuestionLines[1]), c.Line2);
  }
}

TEST(QuestionImport, WhatDoesNotFitIsReportedNeverCut) {
  const std::vector<ForeignQuestion> questions = {
      Question(std::string(61, 'x') + " " + std::string(60, 'y')),
      Question(std::string(70, 'x') + " " + std::string(20, 'y')),
      Question("ok?", "an answer of thirty-one letters"),
      Question("ok?", "a", {"b", "  ", "d"}),
      Question("\\hidden?"),
      Question("ok?", "a", {"b"}),
      Question("bad \xff UTF-8"),
      Question("ok?", "O\u2019Neill", {"Burke", "O'Neill", "Kelly"}),
  };
  ImportSummary summary;
  EXPECT_EQ(ImportQuestions(questions, 1, summary), "");
  EXPECT_EQ(summary.Taken, 0);
  const std::vector<std::string> problems = {
      "line 9: the question is 122 characters long; two lines of 60 hold at most 120",
      "line 9: the question is 91 characters long and no break between words fits it into two "
      "lines of 60",
      "line 9: answer \"an answer of thirty-one letters\" is 31 characters long, at most 30 fit",
      "line 9: an answer is empty",
      "line 9: the question begins with \\, which hides it",
      "line 9: 2 answers, where the door shows four",
      "line 9: the question is not UTF-8 text",
      "line 9: the right answer \"O'Neill\" is also a wrong one",
  };
  EXPECT_EQ(summary.Problems, problems);
  EXPECT_EQ(ImportSummaryLine(summary),
            "0 taken, 8 skipped (1 hidden by a leading \\ or ;, 1 not UTF-8, 1 not four answers, 3 "
            "too long, 1 with an empty text, 1 with the right answer among the wrong); no "
            "character changed");
}

TEST(QuestionImport, AnswersAtARandomPlaceRepeatableBySeed) {
  std::vector<ForeignQuestion> questions;
  for (int i = 0; i < 40; ++i) questions.push_back(Question("Question " + std::to_string(i)));
  ForeignQuestion trueFalse = Question("Ice is water.", "True", {"False"});
  trueFalse.Skip = "true/false";
  questions.push_back(trueFalse);
  ImportSummary summary;
  const std::string source = ImportQuestions(questions, 42, summary);
  EXPECT_EQ(ImportQuestions(questions, 42, summary), source);
  EXPECT_NE(ImportQuestions(questions, 43, summary), source);
  EXPECT_EQ(ImportSummaryLine(summary), "40 taken, 1 skipped (1 true/false); no character changed");
  int places[4] = {};
  for (const QuestionRecord& record : Built(source)) {
    const int right = record.CorrectKey - '1';
    EXPECT_EQ(Text(record.Answers[right]), "right");
    // The wrong answers keep their order around it.
    std::vector<std::string> wrong;
    for (int n = 0; n < 4; ++n) {
      if (n != right) wrong.push_back(Text(record.Answers[n]));
    }
    EXPECT_EQ(wrong, (std::vector<std::string>{"w1", "w2", "w3"}));
    ++places[right];
  }
  for (int count : places) EXPECT_GT(count, 0);
}

TEST(QuestionImport, TextsBecomeCp437AndTheChangesAreCounted) {
  ImportSummary summary;
  const std::string source =
      ImportQuestions({Question("Caf\u00e9 \u201cNoir\u201d \u266a in \u0141\u00f3d\u017a?",
                                "\u00bd \\x41", {"\u2022 dot ", "w2", "w3"})},
                      3, summary);
  const std::vector<QuestionRecord> records = Built(source);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Text(records[0].QuestionLines[0]),
            "Caf\x82 \"Noir\" ? in L\xa2"
            "dz?");
  std::vector<std::string> answers;
  for (const QuestionText30& answer : records[0].Answers) answers.push_back(Text(answer));
  EXPECT_NE(std::find(answers.begin(), answers.end(), "\xab \\x41"), answers.end());
  EXPECT_NE(std::find(answers.begin(), answers.end(), "* dot"), answers.end());
  EXPECT_EQ(ImportSummaryLine(summary),
            "1 taken, none skipped; 6 characters changed to the nearest ASCII (1 with none, as ?)");
}

// The program on files of its own.
using ImportTool = ToolDir;

TEST_F(ImportTool, EachFormatImportsBuildsAndChecks) {
  Write("set.json", JsonHtml);
  Write("set.csv",
        "question,correct,wrong1,wrong2,wrong3\r\n\"Which river, the longest in Africa?\",Nile,"
        "Congo,Niger,Zambezi\r\n");
  const std::pair<const char*, const char*> sets[] = {
      {"set.json",
       "set.json: 1 taken, 1 skipped (1 true/false); 2 characters changed to the "
       "nearest ASCII\n"},
      {"set.csv", "set.csv: 1 taken, none skipped; no character changed\n"},
  };
  for (const auto& [set, summary] : sets) {
    SCOPED_TRACE(set);
    ASSERT_EQ(Run(std::string("import ") + set + " --seed=5 -o q.txt"), 0) << Read("err.txt");
    EXPECT_EQ(Read("err.txt"), summary);
    const std::string first = Read("q.txt");
    ASSERT_EQ(Run(std::string("import -o again.txt --seed=5 ") + set), 0);
    EXPECT_EQ(Read("again.txt"), first);
    ASSERT_EQ(Run("build q.txt -o Q.DAT"), 0) << Read("err.txt");
    EXPECT_EQ(Run("check Q.DAT"), 0);
    ASSERT_EQ(Run(std::string("import ") + set + " --seed=5"), 0);
    EXPECT_EQ(Read("out.txt"), first);
  }
}

TEST_F(ImportTool, BadSetsWriteNothing) {
  Write("broken.json", "{\"results\": [");
  Write(
      "tf.json",
      R"([{"type":"boolean","question":"Q","correct_answer":"True","incorrect_answers":["False"]}])");
  const std::pair<const char*, const char*> cases[] = {
      {"broken.json", "broken.json: not JSON: parse error at line 1, column 14"},
      {"tf.json",
       "tf.json: 0 taken, 1 skipped (1 true/false); no character changed\n"
       "tf.json: no question to write\n"},
      {"missing.csv", "missing.csv: cannot be read\n"},
  };
  for (const auto& [set, message] : cases) {
    SCOPED_TRACE(set);
    EXPECT_EQ(Run(std::string("import ") + set + " -o q.txt"), 1);
    EXPECT_EQ(Read("err.txt").substr(0, std::string(message).size()), message);
    EXPECT_FALSE(std::filesystem::exists(Dir + "/q.txt"));
  }
  for (const char* args :
       {"import", "import a b", "import a --seed=x", "import a --seed=4294967296", "import a -o"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 2);
  }
}

// A set with many entries of one fault names a few of them and counts the
// rest, and a fault near the end of a CSV still writes nothing.
TEST_F(ImportTool, ManyFaultsOfOneKindGiveAFewLines) {
  std::string csv = "question,correct,wrong1,wrong2,wrong3\nWhich one?,a,b,c,d\n";
  for (int i = 0; i < 10; ++i) csv += "two,fields\n";
  Write("many.csv", csv);
  Write("late.csv", csv + "\"never closed\n");
  std::string json = "[1";
  for (int i = 2; i <= 1000; ++i) json += "," + std::to_string(i);
  Write("numbers.json", json + "]");
  ASSERT_EQ(Run("import many.csv -o q.txt"), 0) << Read("err.txt");
  EXPECT_EQ(Read("err.txt"),
            "many.csv: line 3: 2 fields, where the header has 5\n"
            "many.csv: line 4: 2 fields, where the header has 5\n"
            "many.csv: line 5: 2 fields, where the header has 5\n"
            "many.csv: 7 more left out and not named (not a question)\n"
            "many.csv: 1 taken, 10 skipped (10 not a question); no character changed\n");
  EXPECT_EQ(Run("import numbers.json -o n.txt"), 1);
  EXPECT_EQ(Read("err.txt"),
            "numbers.json: results[0]: not an object\n"
            "numbers.json: results[1]: not an object\n"
            "numbers.json: results[2]: not an object\n"
            "numbers.json: 997 more left out and not named (not a question)\n"
            "numbers.json: 0 taken, 1000 skipped (1000 not a question); no character changed\n"
            "numbers.json: no question to write\n");
  EXPECT_EQ(Run("import late.csv -o late.txt"), 1);
  EXPECT_EQ(Read("err.txt"),
            "late.csv: the quoted field begun at line 13, column 1 is never closed\n");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/late.txt"));
}

}  // namespace
