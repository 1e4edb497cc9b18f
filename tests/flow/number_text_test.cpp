#include <gtest/gtest.h>

#include "base/number_text.h"
#include "flow/door_information.h"

namespace {

struct NumberCase {
  const char* Name;
  const char* Text;
  bool Ok;
  int32_t Value;
};

const NumberCase NumberCases[] = {
    {"plain", "2400", true, 2400},
    {"leading spaces", "   30", true, 30},
    {"trailing space", "2400 ", false, 0},
    {"word after digits", "2400 baud", false, 0},
    {"minus", "-5", true, -5},
    {"plus", "+5", true, 5},
    {"space after sign", "- 5", false, 0},
    {"sign after digits", "5-", false, 0},
    {"empty", "", false, 0},
    {"only spaces", "   ", false, 0},
    {"sign alone", "-", false, 0},
    {"largest", "2147483647", true, 2147483647},
    {"one past largest", "2147483648", false, 0},
    {"far past largest", "99999999999999999999", false, 0},
    {"minus largest", "-2147483647", true, -2147483647},
    {"hexadecimal", "$960", true, 2400},
    {"hexadecimal small letters", "$ff", true, 255},
    {"hexadecimal all bits", "$FFFFFFFF", true, -1},
    {"hexadecimal leading zeros", "$000000000001", true, 1},
    {"hexadecimal nine digits", "$100000000", false, 0},
    {"dollar alone", "$", false, 0},
    {"hexadecimal with minus", "-$10", true, -16},
    {"hexadecimal bad digit", "$1G", false, 0},
    {"tab is not a space", "\t5", false, 0},
    {"leading zeros", "007", true, 7},
};

TEST(ParseNumber, FollowsTheOneRule) {
  for (const NumberCase& c : NumberCases) {
    bool ok = !c.Ok;
    int32_t value = ParseNumber(ShortText<255>(c.Text), ok);
    EXPECT_EQ(ok, c.Ok) << c.Name;
    if (c.Ok) {
      EXPECT_EQ(value, c.Value) << c.Name;
    }
    EXPECT_EQ(TextToNumber(ShortText<255>(c.Text)), c.Ok ? c.Value : 0) << c.Name;
  }
}

TEST(TrimSpaces, RemovesOnlySpacesAtBothEnds) {
  const struct {
    const char* Text;
    const char* Trimmed;
  } cases[] = {
      {"  10,30  ", "10,30"}, {"", ""}, {"     ", ""}, {"\t5 ", "\t5"}, {"a b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(ShortText<255>(c.Text)).Str(), c.Trimmed);
}

}  // namespace
