/*
 * Checks string comparison without regard to ASCII case, for whole strings and for prefixes. Both
 * functions are called directly on literal pairs, with no shared state.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(EqualsIgnoringCase, LettersMatchInEitherCaseOtherBytesOnlyThemselves) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Character Type", "character type", true},
      {"BG SPEED", "bg speed", true},
      {"", "", true},
      {"Texture", "Textures", false},
      {"Texture", "Textur", false},
      // Bytes one case bit apart that are not letters.
      {"@", "`", false},
      {"[", "{", false},
      {"^", "~", false},
      // Beyond ASCII nothing folds.
      {"\xc4", "\xe4", false},
      {"\xc4", "\xc4", true},
      // The length counts, not a terminator.
      {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false},
      {std::string_view("a\0b", 3), "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
    // Swapping the arguments must not change the answer, also where one string is a prefix of the
    // other, as "Textur" is of "Texture".
    EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal);
  }
}

TEST(StartsWithIgnoringCase, PrefixOfAnyCase) {
  EXPECT_TRUE(startsWithIgnoringCase("DWORD:00000001", "dword:"));
  EXPECT_TRUE(startsWithIgnoringCase("hex(b):07", "HEX("));
  EXPECT_TRUE(startsWithIgnoringCase("abc", ""));
  EXPECT_FALSE(startsWithIgnoringCase("dwor", "dword:"));
  // The prefix's last byte decides: ':' is not '(', although the three letters before it match.
  EXPECT_FALSE(startsWithIgnoringCase("hex:", "hex("));
}

}  // namespace
