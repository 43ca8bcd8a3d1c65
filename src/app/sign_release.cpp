// zorvat-sign-release: the packager's side of the update's signature.
//   zorvat-sign-release key SECRET-FILE              a new secret key (refuses to overwrite);
//                                                    prints the public key for "Server"/"Key"
//   zorvat-sign-release sign SECRET-FILE VERSION RELEASE
//                                                    writes RELEASE.sig for RELEASE (the Debian
//                                                    package or the prefix's archive) as VERSION

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "core/net/update_signature.h"
#include "core/text.h"
#include "platform/base64.h"

namespace {

struct Failure {
  std::string message;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  if (!file || !(bytes << file.rdbuf())) throw Failure{path + " could not be read"};
  return bytes.str();
}

// Made for the owner alone, and never over an existing file.
void WriteNew(const std::string& path, const std::string& bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw Failure{path + " could not be made: " + std::strerror(errno)};
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !written) throw Failure{path + " could not be written"};
}

std::string Seed(const std::string& path) {
  const std::optional<std::string> seed = zorvat::FromBase64(zorvat::TrimControls(ReadWhole(path)));
  if (!seed || seed->size() != 32) throw Failure{path + " holds no secret key"};
  return *seed;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "key" && argc == 3) {
    const std::string seed = zorvat::NewReleaseSeed();
    WriteNew(argv[2], zorvat::ToBase64(seed) + "\n", 0600);
    std::cout << zorvat::ReleasePublicKey(seed) << "\n";
    return 0;
  }
  if (command == "sign" && argc == 5) {
    const std::string version(zorvat::TrimControls(argv[3]));
    const std::string release = ReadWhole(argv[4]);
    const std::string signature = zorvat::SignRelease(Seed(argv[2]), version, release);
    const std::string target = std::string(argv[4]) + ".sig";
    ::unlink(target.c_str());
    WriteNew(target, signature, 0644);
    return 0;
  }
  std::cerr << "usage: zorvat-sign-release key SECRET-FILE\n"
               "       zorvat-sign-release sign SECRET-FILE VERSION RELEASE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::cerr << "zorvat-sign-release: " << failure.message << "\n";
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
  }
  return 1;
}
