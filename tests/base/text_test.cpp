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

TEST(ListNames, WholeWordsOnly) {
  struct Case {
    const char* list;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"GL_EXT_framebuffer_object GL_ARB_clip_control", "GL_EXT_framebuffer_object", true},
      {"GL_A GL_ARB_clip_control", "GL_ARB_clip_control", true},
      {"GLX_MESA_copy_sub_buffer", "GLX_MESA_copy_sub_buffer", true},
      {"GL_EXT_framebuffer_object_extra GL_B", "GL_EXT_framebuffer_object", false},
      {"XGL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", false},
      {"GL_EXT_foo_bar GL_EXT_foo", "GL_EXT_foo", true},
      {"", "GL_EXT_foo", false},
      {"GL_EXT_foo", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(listNames(c.list, c.name), c.found) << c.list << " / " << c.name;
}

}  // namespace
