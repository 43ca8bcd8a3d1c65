/*
 * Tests IniFile, which reads and writes sections and keys of a text settings file on disk. Each
 * test makes the file in a TempDir, either by hand with WriteFile or through the object, then
 * checks the bytes with ReadFile or by reading values back. Section and key names match regardless
 * of case, and reads see writes made by any object on the same path. Values that need it are
 * written quoted and escaped, and the Personal section is stored in the Windows-1256 code page.
 */
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "core/error.h"
#include "core/settings/code_page.h"
#include "core/settings/scramble.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Reading a missing file, section or key gives the caller's default and never creates the file.
TEST(IniFile, MissingFileSectionOrKeyGivesTheDefaultAndCreatesNothing) {
  TempDir dir;
  const IniFile ini(dir / "Zorvat.ini");
  EXPECT_EQ(ini.ReadString("Settings", "Missing", "fallback"), "fallback");
  EXPECT_EQ(ini.ReadInteger("Settings", "ActiveTab", 3), 3);
  EXPECT_FALSE(std::filesystem::exists(dir / "Zorvat.ini"));

  WriteFile(dir / "Zorvat.ini", "[Settings]\nActiveTab=1\n");
  EXPECT_EQ(ini.ReadInteger("Other", "ActiveTab", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Settings", "Other", 7), 7);
  // The section and key are found even though they are given in lower case.
  EXPECT_EQ(ini.ReadInteger("settings", "activetab", 7), 1);
}

TEST(IniFile, FirstWriteCreatesAnOwnerOnlyFile) {
  TempDir dir;
  IniFile ini(dir / "Zorvat.ini");
  ini.WriteInteger("Settings", "ActiveTab", 2);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "Zorvat.ini").c_str(), &st), 0);
  // Only the owner may read or write: the mode is 0600 after the first write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(dir / "Zorvat.ini"), "[Settings]\nActiveTab=2\n");
}

// A value counts as a number when it is digits with an optional sign and surrounding blanks;
// anything else, including a value past the int range, gives the default.
TEST(IniFile, IntegersFallBackToTheDefaultUnlessTheTextIsANumber) {
  TempDir dir;
  WriteFile(dir / "a.ini",
            "[S]\nplain=12\nblanks=  42  \nneg=-5\nplus=+8\nword=abc\nmixed=12abc\nhuge=99999999999\nempty=\n");
  const IniFile ini(dir / "a.ini");
  // 99999999999 exceeds 2147483647, so "huge" falls back just like "word" and "mixed"; 0 is the
  // default passed here.
  const std::pair<const char*, int> cases[] = {{"plain", 12}, {"blanks", 42}, {"neg", -5}, {"plus", 8},
                                               {"word", 0},   {"mixed", 0},   {"huge", 0},  {"empty", 0}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(ini.ReadInteger("S", key, 0), expected) << key;
}

// Line ends are rewritten as LF. An existing key's line is replaced where it stood, under the key
// name as written now. A new key goes after the section's last entry and before its blank line,
// and a new section is appended after a blank line.
TEST(IniFile, WritesReplaceInPlaceAndKeepEverythingElse) {
  TempDir dir;
  WriteFile(dir / "a.ini", "; kept comment\r\n[Settings]\r\nActiveTab=0\r\n\r\n[Settings Window]\r\nX=5\r\n");
  IniFile ini(dir / "a.ini");
  ini.WriteInteger("SETTINGS", "activetab", 4);
  ini.WriteString("Settings", "LastWindowState", "2");
  ini.WriteString("New", "Key", "value");
  EXPECT_EQ(ReadFile(dir / "a.ini"),
            "; kept comment\n[Settings]\nactivetab=4\nLastWindowState=2\n\n[Settings Window]\nX=5\n\n[New]\nKey=value\n");
}

// Every line of the key in the matched section goes, whatever its case, while a comment between
// them and the same key in other sections stay.
TEST(IniFile, DeleteKeyRemovesEveryLineOfTheKeyFromItsSectionOnly) {
  TempDir dir;
  const std::string before =
      "; by hand\n[Other]\nPass=elsewhere\n[proxy]\nServer=h:1\nPass=first\n; note\nPASS=again\nUser=u\n\n"
      "[Settings]\nPass=kept\n";
  WriteFile(dir / "a.ini", before);
  IniFile ini(dir / "a.ini");
  ini.DeleteKey("Proxy", "pass");
  EXPECT_EQ(ReadFile(dir / "a.ini"),
            "; by hand\n[Other]\nPass=elsewhere\n[proxy]\nServer=h:1\n; note\nUser=u\n\n[Settings]\nPass=kept\n");
  EXPECT_EQ(ini.ReadString("Proxy", "Pass", "default"), "default");

  // Nothing to remove: nothing written, no file made.
  const std::string after = ReadFile(dir / "a.ini");
  ini.DeleteKey("Proxy", "Pass");
  ini.DeleteKey("Missing", "Pass");
  EXPECT_EQ(ReadFile(dir / "a.ini"), after);
  // A delete on a file that does not exist leaves it not existing.
  IniFile(dir / "none.ini").DeleteKey("Proxy", "Pass");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

// Each object reads the file afresh, so one object's write shows up in the other's next read.
TEST(IniFile, SeveralObjectsOnOneFileSeeEachOthersWrites) {
  TempDir dir;
  IniFile first(dir / "a.ini");
  IniFile second(dir / "a.ini");
  first.WriteString("Proxy", "Server", "127.0.0.1:3128");
  EXPECT_EQ(second.ReadString("Proxy", "Server", ""), "127.0.0.1:3128");
  second.WriteString("Proxy", "Server", "10.0.0.1:8080");
  EXPECT_EQ(first.ReadString("Proxy", "Server", ""), "10.0.0.1:8080");
}

// Values holding NUL, every byte, line breaks, quotes, backslashes and INI syntax characters must
// all read back unchanged.
TEST(IniFile, AnyBytesRoundTrip) {
  TempDir dir;
  IniFile ini(dir / "a.ini");
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string values[] = {everyByte,
                                std::string("\0\0", 2),
                                " leading and trailing ",
                                "\ttab",
                                "line\r\nbreak",
                                "\"quoted\"",
                                "\"",
                                "back\\slash\\x41",
                                "a=b;c[d]",
                                ""};
  for (const auto& value : values) {
    ini.WriteString("Proxy", "Pass", value);
    EXPECT_EQ(ini.ReadString("Proxy", "Pass", "default"), value);
  }
  // The fixed seed keeps the 200 random values the same on every run.
  std::mt19937 random(1405);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  for (int i = 0; i < 200; ++i) {
    std::string value(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : value) c = static_cast<char>(byte(random));
    ini.WriteString("Proxy", "Pass", value);
    ASSERT_EQ(ini.ReadString("Proxy", "Pass", "default"), value);
  }
  // The escaped form never spills over into another line.
  ini.WriteString("Proxy", "User", "after");
  EXPECT_EQ(ini.ReadString("Proxy", "User", ""), "after");
}

TEST(IniFile, ScrambledPasswordsSurviveTheFile) {
  TempDir dir;
  IniFile ini(dir / "a.ini");
  const std::string key = "kEyKey";
  // Bytes equal to the key's scramble to NUL; "aOt" to LF, LF, CR; the last to blanks at both ends.
  for (const std::string& password : {std::string("kEyKey"), std::string("aOt"), std::string(" pass "),
                                     ScrambleText(" x ", key)}) {
    // With this key, these passwords scramble to NUL, line breaks or edge blanks, and the escaping
    // must carry those through.
    ini.WriteString("Proxy", "Pass", ScrambleText(password, key));
    EXPECT_EQ(ScrambleText(ini.ReadString("Proxy", "Pass", ""), key), password);
  }
}

// Hand-written values are taken literally unless wholly quoted: backslash sequences stay as typed,
// blanks around a value are trimmed, and an unbalanced quote is kept.
TEST(IniFile, PlainValuesWrittenByHandReadAsTheyStand) {
  TempDir dir;
  // The key "spaced " has a blank before '=' and is still found as "spaced".
  WriteFile(dir / "a.ini", "[S]\npath=C:\\Apps\\x41\\n\nspaced =  inner  blanks  \nquoted=\"abc\"\nhalf=\"abc\n");
  const IniFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadString("S", "path", ""), "C:\\Apps\\x41\\n");
  EXPECT_EQ(ini.ReadString("S", "spaced", ""), "inner  blanks");
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), "abc");
  EXPECT_EQ(ini.ReadString("S", "half", ""), "\"abc");
  // Values that need no escaping are written plain.
  EXPECT_EQ(EncodeIniValue("C:\\Apps\\x41"), "C:\\Apps\\x41");
  EXPECT_EQ(EncodeIniValue("127.0.0.1:3128"), "127.0.0.1:3128");
  // A leading blank forces quotes, and inside them the newline is written as \x0A.
  EXPECT_EQ(EncodeIniValue(" a\n"), "\" a\\x0A\"");
}

// Personal values are stored as Windows-1256 bytes and read back as UTF-8; Proxy values are stored
// as the UTF-8 given.
TEST(IniFile, PersonalIsWindows1256AndProxyIsKeptAsUtf8) {
  TempDir dir;
  IniFile ini(dir / "a.ini");
  const std::string name = "علي رضايي";
  ini.WriteString("Personal", "Name", name);
  ini.WriteString("Proxy", "User", name);
  const std::string file = ReadFile(dir / "a.ini");
  EXPECT_NE(file.find("Name=" + Utf8ToCp1256(name) + "\n"), std::string::npos);
  EXPECT_NE(file.find("User=" + name + "\n"), std::string::npos);
  EXPECT_EQ(ini.ReadString("Personal", "Name", ""), name);
  EXPECT_EQ(ini.ReadString("Proxy", "User", ""), name);
  // A default is handed back as it is given, not converted.
  EXPECT_EQ(ini.ReadString("Personal", "Tel", name), name);

  // A file written by hand in the code page reads back as UTF-8.
  WriteFile(dir / "b.ini", "[Personal]\nEMail=" + Utf8ToCp1256("ايميل@example.org") + "\n");
  EXPECT_EQ(IniFile(dir / "b.ini").ReadString("Personal", "EMail", ""), "ايميل@example.org");
  // The code page has no Farsi yeh or Persian digits: they are kept as Arabic yeh and ASCII digits.
  ini.WriteString("Personal", "Tel", "علی ۰۹۱۲");
  EXPECT_EQ(ini.ReadString("Personal", "Tel", ""), "علي 0912");
}

// A file under a path whose parent is a regular file cannot be created, so the write throws Error
// with the path in its message.
TEST(IniFile, AWriteThatCannotReachTheFileRaisesAnErrorNamingIt) {
  TempDir dir;
  WriteFile(dir / "not-a-folder", "x");
  IniFile ini(dir / "not-a-folder" / "a.ini");
  try {
    ini.WriteString("S", "K", "v");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("not-a-folder/a.ini"), std::string::npos) << e.what();
  }
  // The failed write left nothing behind that a read could find.
  EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
}

// Three threads, each with its own IniFile, write 50 keys into their own section and read between
// writes. Afterwards all 150 values must be present, so no thread's read-modify-write cycle
// overwrote another's.
TEST(IniFile, WritesFromSeveralThreadsAreNotLost) {
  TempDir dir;
  constexpr int kWrites = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&dir, t] {
      IniFile ini(dir / "a.ini");
      for (int i = 0; i < kWrites; ++i) {
        ini.WriteInteger("T" + std::to_string(t), "K" + std::to_string(i), i);
        (void)ini.ReadInteger("T0", "K0", 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const IniFile ini(dir / "a.ini");
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < kWrites; ++i) ASSERT_EQ(ini.ReadInteger("T" + std::to_string(t), "K" + std::to_string(i), -1), i);
  }
}

}  // namespace
}  // namespace zorvat
