// Text from outside as a message echoes it (src/echo).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "echo/printable.hpp"

namespace {

TEST(Printable, EscapesWhatWouldBreakTheLineOrDriveTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x11", "x11"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b]0;pwned\x07\x1b[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
      {"back\\slash", "back\\\\slash"},
      {"\x7f", "\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa5"},
      // C1 controls: CSI and NEL, as UTF-8 and as single bytes.
      {"\xc2\x9b"
       "2J\xc2\x85",
       "\\xc2\\x9b2J\\xc2\\x85"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      // No UTF-8: a stray byte, a sequence cut short, an overlong form, a surrogate.
      {"\xff", "\\xff"},
      {"\xc3", "\\xc3"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(echo::printable(text), shown) << shown;
    EXPECT_EQ(echo::quoted(text), "\"" + shown + "\"") << shown;
  }
}

}  // namespace
