#include "dialog/dialog_template.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/dialog_rules.h"

namespace {

TEST(DialogTemplateScript, WideStringsAreAsciiEscapes) {
  const struct {
    const char* utf8;
    const char* literal;
  } cases[] = {
      {"", "L\"\""},
      {"OK", "L\"OK\""},
      {"a\"b\\c", "L\"a\"\"b\\\\c\""},
      {"長", "L\"\\x9577\""},
      // The compiler reads four digits at most, so the "a" stays a letter.
      {"背a", "L\"\\x80cca\""},
      {"\t", "L\"\\x0009\""},
      {"\U0001F600", "L\"\\xd83d\\xde00\""},  // a surrogate pair
  };
  for (const auto& c : cases) {
    std::string literal;
    ASSERT_TRUE(rcWideString(c.utf8, &literal)) << c.utf8;
    EXPECT_EQ(literal, c.literal);
  }
  std::string literal;
  EXPECT_FALSE(rcWideString("\xe9t\xe9", &literal));     // Latin-1, not UTF-8
  EXPECT_FALSE(rcWideString("\xed\xa0\x80", &literal));  // an encoded surrogate
}

TEST(DialogTemplateScript, OneControlStatementPerRowInTemplateOrder) {
  std::string script, why;
  ASSERT_TRUE(dialogTemplateScript(&script, &why)) << why;
  EXPECT_NE(script.find("2003 DIALOGEX 0, 0, 207, 209\n"), std::string::npos);
  std::istringstream lines(script);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    for (unsigned char ch : line) ASSERT_LT(ch, 0x80) << line;  // whatever code page the compiler assumes
    if (line.rfind("  CONTROL ", 0) != 0) continue;
    ASSERT_LT(row, DIALOG_CONTROL_COUNT);
    const DialogControl& c = dialogControls[row++];
    const std::string id = ", " + std::to_string(c.id) + ", ";
    EXPECT_NE(line.find(id), std::string::npos) << line;
    const std::string rect = std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y) + ", " +
                             std::to_string(c.rect.width) + ", " + std::to_string(c.rect.height);
    EXPECT_EQ(line.substr(line.size() - rect.size()), rect) << line;
    EXPECT_NE(line.find("WS_CHILD | WS_VISIBLE"), std::string::npos) << line;
  }
  EXPECT_EQ(row, DIALOG_CONTROL_COUNT);
}

}  // namespace
