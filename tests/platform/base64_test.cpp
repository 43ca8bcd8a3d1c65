/*
 * Checks that ToBase64 and FromBase64 round-trip empty, padded, multibyte UTF-8 and binary input.
 * FromBase64 must return nullopt for missing or excess padding, characters outside the alphabet,
 * URL-safe letters, spaces and joined blocks.
 */
#include "platform/base64.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

TEST(Base64Test, StandardBase64WithPaddingIsWrittenAndNothingElseIsRead) {
  const std::pair<std::string, std::string> written[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"user:پسورد", "dXNlcjrZvtiz2YjYsdiv"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : written) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ToBase64(bytes), text);
    EXPECT_EQ(FromBase64(text), bytes);
  }
  for (const char* refused : {"Zg", "Zg=", "Z===", "Zm9v!", "Zm9v Zm9v", "Zm-_", "Zg==Zg=="}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(FromBase64(refused), std::nullopt);
  }
}

}  // namespace
}  // namespace zorvat
