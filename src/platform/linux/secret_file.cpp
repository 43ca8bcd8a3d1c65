#include "platform/linux/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHeading = "# Secrets of Zorvat, in base64. Only their owner may read this file.\n";

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) out += j <= count ? kBase64[(group >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::string_view group = text.substr(i, 4);
    const bool last = i + 4 == text.size();
    const std::size_t padding = last ? group.size() - group.find_last_not_of('=') - 1 : 0;
    if (padding > 2) return std::nullopt;
    std::uint32_t bits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t value = j < 4 - padding ? kBase64.find(group[j]) : 0;
      if (value == std::string_view::npos) return std::nullopt;
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    for (std::size_t j = 0; j < 3 - padding; ++j) out += static_cast<char>((bits >> (16 - 8 * j)) & 0xFF);
  }
  return out;
}

// What a call does, for its messages; throws for a name that is not a plain word.
std::string Action(const char* verb, const std::string& name) {
  std::string action = std::string(verb) + " the secret \"" + name + "\"";
  if (!ValidSecretName(name)) throw SecretStoreError("cannot " + action + ": the name is not a plain word");
  return action;
}

}  // namespace

SecretFile::SecretFile(std::filesystem::path path) : path_(std::move(path)) {}

SecretLookup SecretFile::Lookup(const std::string& name) {
  const std::string action = Action("look up", name);
  const std::lock_guard lock(mutex_);
  try {
    const Secrets secrets = Read(action);
    const auto found = secrets.find(name);
    if (found == secrets.end()) return SecretLookup::Absent();
    return SecretLookup::Found(found->second);
  } catch (const SecretStoreError& e) {
    return SecretLookup::Unreadable(e.what());
  }
}

void SecretFile::Store(const std::string& name, const std::string& secret) {
  const std::string action = Action("store", name);
  const std::lock_guard lock(mutex_);
  Secrets secrets = Read(action);
  secrets[name] = secret;
  Write(secrets, action);
}

void SecretFile::Remove(const std::string& name) {
  const std::string action = Action("remove", name);
  const std::lock_guard lock(mutex_);
  Secrets secrets = Read(action);
  if (secrets.erase(name) == 0) return;
  Write(secrets, action);
}

std::map<std::string, std::string> SecretFile::All() {
  const std::lock_guard lock(mutex_);
  return Read("read the secrets");
}

SecretFile::Secrets SecretFile::Read(const std::string& action) const {
  const auto fail = [&](const std::string& why) -> SecretStoreError {
    return SecretStoreError("cannot " + action + " in " + path_.string() + ": " + why);
  };
  const UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) {
    if (errno == ENOENT) return {};
    throw fail(std::strerror(errno));
  }
  std::string content;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail(std::strerror(errno));
    if (n == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(n));
  }

  Secrets secrets;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < content.size();) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view line = std::string_view(content).substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    const std::string name(line.substr(0, std::min(equals, line.size())));
    const std::optional<std::string> secret =
        equals == std::string_view::npos ? std::nullopt : FromBase64(line.substr(equals + 1));
    if (!ValidSecretName(name) || !secret) {
      throw fail("line " + std::to_string(lineNumber) + " is not a name, \"=\" and a secret in base64");
    }
    secrets[name] = *secret;
  }
  return secrets;
}

void SecretFile::Write(const Secrets& secrets, const std::string& action) const {
  const auto fail = [&](int error) -> SecretStoreError {
    return SecretStoreError("cannot " + action + " in " + path_.string() + ": " + std::strerror(error));
  };
  if (secrets.empty()) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw fail(errno);
    return;
  }
  std::string content(kHeading);
  for (const auto& [name, secret] : secrets) content += name + "=" + Base64(secret) + "\n";

  std::error_code error = MakePrivateFolder(path_.parent_path());
  if (!error) {
    error =
        WriteFileAtomically(path_, content, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                            ExistingFile::Replace);
  }
  if (error) throw fail(error.value());
}

}  // namespace zorvat::linux_backend
