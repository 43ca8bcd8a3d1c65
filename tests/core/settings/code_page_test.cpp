/*
 * Checks the Windows-1256 to UTF-8 conversions against the C library's iconv, and checks that
 * ScrambleText XORs a text with its key repeated to the text's length.
 */
#include "core/settings/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>

#include "core/settings/scramble.h"

namespace zorvat {
namespace {

// The C library's converter is the independent reference for the code page table.
std::string Iconv(const char* to, const char* from, std::string input) {
  // The unique_ptr closes the descriptor with iconv_close on every return path.
  const std::unique_ptr<void, int (*)(iconv_t)> cd(iconv_open(to, from), iconv_close);
  EXPECT_NE(cd.get(), reinterpret_cast<iconv_t>(-1));
  // Four output bytes per input byte covers the longest UTF-8 sequence, plus slack, so a single
  // iconv call converts the whole input.
  std::string out(input.size() * 4 + 4, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
  // outLeft is the unused tail, so this trims the string to the bytes written.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(CodePage, EveryByteOfWindows1256MatchesTheCLibrary) {
  // Byte 0 is left out here; a two-byte string with an embedded NUL is checked separately below.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string utf8 = Cp1256ToUtf8(one);
    EXPECT_EQ(utf8, Iconv("UTF-8", "CP1256", one)) << "byte " << byte;
    // Mapping each byte back shows the table is one to one on bytes 1 to 255.
    EXPECT_EQ(Utf8ToCp1256(utf8), one) << "byte " << byte;
  }
}

TEST(CodePage, PersianTextRoundTripsAndForeignCharactersBecomeQuestionMarks) {
  const std::string name = "محمد گلپايگاني - ژاله";
  EXPECT_EQ(Utf8ToCp1256(name), Iconv("CP1256", "UTF-8", name));
  EXPECT_EQ(Cp1256ToUtf8(Utf8ToCp1256(name)), name);
  EXPECT_EQ(Utf8ToCp1256("a\xE4\xB8\xAD" "b"), "a?b");          // a CJK character
  EXPECT_EQ(Utf8ToCp1256("a\xF0\x9F\x98\x80"), "a?");            // an emoji
  EXPECT_EQ(Utf8ToCp1256("a\xC3" "b\xFF"), "a?b?");              // malformed UTF-8
  // Characters the code page lacks but has a near form of are folded to that form rather than
  // turned into '?'.
  EXPECT_EQ(Utf8ToCp1256("ی۱٢"), "\xED" "12");                  // Farsi yeh, Persian and Arabic digits
  EXPECT_EQ(Utf8ToCp1256(std::string("\0x", 2)), std::string("\0x", 2));
}

TEST(Scramble, IsItsOwnInverseAndXorsWithTheRepeatedKey) {
  const std::string key = "qwerty";
  for (const std::string text : {"", "p", "secret", "a much longer password than the key"}) {
    const std::string scrambled = ScrambleText(text, key);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(ScrambleText(scrambled, key), text);
  }
  EXPECT_EQ(ScrambleText("ab", "ab"), std::string(2, '\0'));
  // Worked: 0x01^0x01 is 0x00, 0x02^0x01 is 0x03, and the key wraps round so 0x03^0x01 is 0x02.
  EXPECT_EQ(ScrambleText(std::string("\x01\x02\x03", 3), "\x01\x01"), std::string("\x00\x03\x02", 3));
  // An empty key has nothing to repeat and is rejected with std::invalid_argument.
  EXPECT_THROW(ScrambleText("text", ""), std::invalid_argument);
}

}  // namespace
}  // namespace zorvat
