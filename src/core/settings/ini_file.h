#pragma once
// An INI file read and written the way the desktop's private profile files are: every read
// names its default, every write reaches the file at once, nothing is cached, and any number
// of objects may be open on one file. Sections and keys match without regard to ASCII case.
//
// Code pages: values of the section "Personal" are kept in the file as Windows-1256 and
// handed to callers as UTF-8; all other values are kept as given (the system code page, UTF-8).
//
// A value with bytes a plain line cannot hold (control bytes, blanks at either end, a leading
// double quote) is written in double quotes with \\, \" and \xHH escapes inside. A value that
// is not quoted reads back exactly as it stands, so files written by hand or by another
// program read as before.

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvat {

class IniFile {
 public:
  explicit IniFile(std::filesystem::path fileName);

  const std::filesystem::path& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // The default also when the text is not a decimal number in the range of int.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Whether the file has a line opening the section (it may hold no key).
  bool SectionExists(std::string_view section) const;

  // Throws Error naming the file when it cannot be written. The first write creates the file,
  // readable by its owner only.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // Removes every line of the key from the section, so reads give their default again. A
  // missing file, section or key is left as it is; Error as for the writes.
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  std::filesystem::path fileName_;
};

// The escaping of stored values, open for tests.
std::string EncodeIniValue(std::string_view value);
std::string DecodeIniValue(std::string_view stored);

}  // namespace zorvat
