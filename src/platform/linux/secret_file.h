#pragma once
// Secrets in a file of the user's alone (mode 0600, its folder made 0700 when missing), for
// desktops without a Secret Service. One line per secret, "name=" and the secret's bytes in
// base64, so no byte of a secret stands in the file as it is and any byte survives.
//
// Every change writes a new file beside the old one and renames it over it: a reader sees the
// old secrets or the new ones, and a crash leaves no torn file.

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/secret_store.h"

namespace zorvat::linux_backend {

class SecretFile final : public SecretStore {
 public:
  explicit SecretFile(std::filesystem::path path);

  // A file that cannot be read or holds a garbled line answers Unreadable.
  SecretLookup Lookup(const std::string& name) override;
  void Store(const std::string& name, const std::string& secret) override;
  // Removing the last secret removes the file.
  void Remove(const std::string& name) override;

  // Every secret in the file, by name; empty when there is no file.
  std::map<std::string, std::string> All();
  const std::filesystem::path& Path() const { return path_; }

 private:
  using Secrets = std::map<std::string, std::string>;
  Secrets Read(const std::string& action) const;
  void Write(const Secrets& secrets, const std::string& action) const;

  std::filesystem::path path_;
  std::mutex mutex_;  // one read-change-write at a time within the process
};

}  // namespace zorvat::linux_backend
