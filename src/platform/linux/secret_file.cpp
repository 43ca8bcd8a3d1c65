/*
 * Keeps named secrets in one text file and answers Lookup, Store, Remove and All from it. Each
 * public call checks the name through Action, takes the instance's mutex and reads the whole file
 * again with Read, so nothing is cached between calls. Store and Remove change the map they read
 * and pass it to Write, which rewrites the entire file, or deletes it when the map is empty. Read
 * turns a missing file into an empty map. Lookup alone turns a read failure into an Unreadable
 * answer; the other calls let it throw.
 */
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

#include "platform/base64.h"
#include "platform/files.h"
#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {
namespace {

// Write puts this at the top of every file it makes, and Read skips it because it starts with '#'.
constexpr std::string_view kHeading = "# Secrets of Zorvat, in base64. Only their owner may read this file.\n";

// What a call does, for its messages; throws for a name that is not a plain word.
std::string Action(const char* verb, const std::string& name) {
  std::string action = std::string(verb) + " the secret \"" + name + "\"";
  // Action runs before the lock and outside Lookup's try, so a bad name throws even from Lookup.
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
  // When nothing was erased there is nothing to write, so the file, or its absence, stays as it
  // was.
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
    // A missing file is an empty store, not an error, so the first Store starts from nothing.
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
    // The last line may have no newline, and find's npos is clamped to the size: for "a=YQ==" end
    // is 6, and the whole text is one line.
    const std::size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view line = std::string_view(content).substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    // Without '=' the whole line becomes the name and the secret stays empty, so the check below
    // rejects the line.
    const std::string name(line.substr(0, std::min(equals, line.size())));
    const std::optional<std::string> secret =
        equals == std::string_view::npos ? std::nullopt : FromBase64(line.substr(equals + 1));
    if (!ValidSecretName(name) || !secret) {
      throw fail("line " + std::to_string(lineNumber) + " is not a name, \"=\" and a secret in base64");
    }
    // A name that appears twice keeps the secret of its later line.
    secrets[name] = *secret;
  }
  return secrets;
}

void SecretFile::Write(const Secrets& secrets, const std::string& action) const {
  const auto fail = [&](int error) -> SecretStoreError {
    return SecretStoreError("cannot " + action + " in " + path_.string() + ": " + std::strerror(error));
  };
  // An empty map never leaves a file holding only the heading; unlinking a file that is already
  // gone is not an error.
  if (secrets.empty()) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw fail(errno);
    return;
  }
  std::string content(kHeading);
  // The map is ordered, so the lines come out sorted by name.
  for (const auto& [name, secret] : secrets) content += name + "=" + ToBase64(secret) + "\n";

  // The folder is made before the write because the atomic write puts its temporary file beside
  // the target.
  std::error_code error = MakePrivateFolder(path_.parent_path());
  if (!error) {
    error =
        WriteFileAtomically(path_, content, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                            ExistingFile::Replace);
  }
  if (error) throw fail(error.value());
}

}  // namespace zorvat::linux_backend
