// Written here: no INI library keeps the old files' code page, their case-blind keys and the
// write-through behaviour every window relies on.
#include "core/settings/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "core/error.h"
#include "core/settings/code_page.h"
#include "core/text.h"
#include "platform/files.h"

namespace zorvat {
namespace {

// Blanks that force quoting when they stand at either end of a value, because SplitKeyLine passes
// the value through Trim and unquoted end blanks would be lost.
constexpr std::string_view kBlanks = " \t";
// Upper-case digits for the \xHH escapes, so byte 0x09 is written as \x09; DecodeIniValue accepts
// either case.
constexpr char kHex[] = "0123456789ABCDEF";

// Single reads and writes of every INI file are serialised within the process, so a reader on
// another thread never meets a half-done update and two writers never lose each other's key.
std::mutex& IniMutex() {
  static std::mutex mutex;
  return mutex;
}

// Compares ASCII case only, so "KEY" matches "key", while bytes outside A to Z, such as the
// Windows-1256 letters, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Decides whether values pass through the Windows-1256 conversion; "personal" and "PERSONAL" count
// too.
bool IsPersonal(std::string_view section) { return SameName(section, "Personal"); }

// Returns -1 for a non-hex character, so DecodeIniValue leaves an incomplete \x escape as written.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A missing or unreadable file gives no lines: reads then fall back to their default, and writes
// create the file. Stripping a trailing CR lets CRLF files match, and WriteLines writes them back
// with LF only.
std::vector<std::string> ReadLines(const std::filesystem::path& fileName) {
  std::vector<std::string> lines;
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// Names run up to the last ']' and are trimmed, so "[ Personal ]" gives "Personal". "[x" is not a
// section line and is read as an ordinary line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const std::size_t close = t.rfind(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// Lines starting with ';' and lines without '=' hold no key. The split is at the first '=', so "a
// = b=c" gives key "a" and value "b=c".
std::optional<KeyLine> SplitKeyLine(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Where a key sits in the file: the index of its line, or where its section ends.
struct Place {
  // Set only for the first section with the matching name, because Find stops at the next section
  // line.
  std::optional<std::size_t> sectionLine;
  // The first line of the key in that section; reads never see later duplicates.
  std::optional<std::size_t> keyLine;
  std::size_t sectionEnd = 0;  // one past the section's last non-blank line
};

// Scans only the first section matching by name and stops at the next section line, so keys of a
// later section with the same name are ignored. sectionEnd skips trailing blank lines. For "[A]",
// "x=1", "", "[B]" it gives sectionLine 0 and sectionEnd 2, so a new key goes in before the blank
// line.
Place Find(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i])) {
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) {
        place.sectionLine = i;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines[i]).empty()) place.sectionEnd = i + 1;
    const auto kv = SplitKeyLine(lines[i]);
    if (kv && SameName(kv->key, key) && !place.keyLine) place.keyLine = i;
  }
  return place;
}

[[noreturn]] void ThrowWriteError(const std::filesystem::path& fileName, const std::error_code& error) {
  throw Error("cannot write the settings file " + fileName.string() + ": " + error.message());
}

// Replaces the file in one step, so a reader in another process sees the old or the new file.
// A link is followed and its target written; the file keeps the rights it had.
void WriteLines(const std::filesystem::path& fileName, const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) content += line + "\n";

  std::error_code ec;
  // A settings file that is a link is written through to its target rather than being replaced by
  // a plain file.
  const std::filesystem::path target =
      std::filesystem::is_symlink(fileName, ec) ? std::filesystem::canonical(fileName, ec) : fileName;
  const std::filesystem::file_status status = std::filesystem::status(target, ec);
  // A new file gets owner read and write only; an existing file keeps its mode.
  const std::filesystem::perms mode = std::filesystem::exists(status)
                                          ? status.permissions()
                                          : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  if (const std::error_code error = WriteFileAtomically(target, content, mode, ExistingFile::Replace)) {
    // The message names the path the caller gave, not the link target.
    ThrowWriteError(fileName, error);
  }
}

}  // namespace

// Quotes only when it must: a leading quote, which decoding would otherwise strip, a blank at
// either end, or any control byte. " a" becomes "\" a\"" and a tab becomes \x09 inside quotes; a
// backslash alone does not force quoting.
std::string EncodeIniValue(std::string_view value) {
  bool quote = !value.empty() && (value.front() == '"' || kBlanks.find(value.front()) != std::string_view::npos ||
                                  kBlanks.find(value.back()) != std::string_view::npos);
  for (const char c : value) quote = quote || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  if (!quote) return std::string(value);

  std::string out = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string DecodeIniValue(std::string_view stored) {
  // Only a value both starting and ending with '"' is unescaped. Inside it, an unknown or cut-off
  // escape keeps its backslash as an ordinary character, so \q reads as \q.
  if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"') return std::string(stored);
  const std::string_view inner = stored.substr(1, stored.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const bool escape = inner[i] == '\\' && i + 1 < inner.size();
    if (escape && (inner[i + 1] == '\\' || inner[i + 1] == '"')) {
      out += inner[++i];
    } else if (escape && inner[i + 1] == 'x' && i + 3 < inner.size() && HexValue(inner[i + 2]) >= 0 &&
               HexValue(inner[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(inner[i + 2]) * 16 + HexValue(inner[i + 3]));
      i += 3;
    } else {
      out += inner[i];
    }
  }
  return out;
}

IniFile::IniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  // The file is read under the lock and parsed on a private copy outside it, so parsing never
  // holds up other threads.
  std::vector<std::string> lines;
  {
    const std::lock_guard lock(IniMutex());
    lines = ReadLines(fileName_);
  }
  const Place place = Find(lines, section, key);
  if (!place.keyLine) return std::string(defaultValue);
  // The dereference holds because Find set keyLine only where SplitKeyLine succeeded. Unquoting
  // comes before the code page conversion, the reverse of WriteString's order.
  const std::string value = DecodeIniValue(SplitKeyLine(lines[*place.keyLine])->value);
  return IsPersonal(section) ? Cp1256ToUtf8(value) : value;
}

bool IniFile::SectionExists(std::string_view section) const {
  std::vector<std::string> lines;
  {
    const std::lock_guard lock(IniMutex());
    lines = ReadLines(fileName_);
  }
  return Find(lines, section, {}).sectionLine.has_value();
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const std::string text = ReadString(section, key, "");
  std::string_view digits = Trim(text);
  // from_chars rejects a leading '+', so it is skipped here. Trailing text such as "12abc" and
  // out-of-range text such as "99999999999" both give the default.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return defaultValue;
  return value;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Converted before quoting, so the escapes cover the bytes actually stored. The read, change and
  // write below all run under one lock so that writers in this process never drop each other's
  // keys.
  const std::string stored = EncodeIniValue(IsPersonal(section) ? Utf8ToCp1256(value) : std::string(value));
  const std::string line = std::string(key) + "=" + stored;

  const std::lock_guard lock(IniMutex());
  std::vector<std::string> lines = ReadLines(fileName_);
  const Place place = Find(lines, section, key);
  if (place.keyLine) {
    // Only the first occurrence is replaced; later duplicates stay but are never read.
    lines[*place.keyLine] = line;
  } else if (place.sectionLine) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), line);
  } else {
    // Adds a blank line to separate the new section from the text above it.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(line);
  }
  WriteLines(fileName_, lines);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const std::lock_guard lock(IniMutex());
  std::vector<std::string> lines = ReadLines(fileName_);
  const Place place = Find(lines, section, key);
  if (!place.keyLine) return;
  // Only the section that reads see: up to the next section line.
  std::size_t end = *place.sectionLine + 1;
  while (end < lines.size() && !SectionName(lines[end])) ++end;
  const auto first = lines.begin() + static_cast<std::ptrdiff_t>(*place.keyLine);
  lines.erase(std::remove_if(first, lines.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](const std::string& line) {
                               const auto kv = SplitKeyLine(line);
                               return kv && SameName(kv->key, key);
                             }),
              lines.begin() + static_cast<std::ptrdiff_t>(end));
  WriteLines(fileName_, lines);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  // Stored as decimal text, which ReadInteger parses back.
  WriteString(section, key, std::to_string(value));
}

}  // namespace zorvat
