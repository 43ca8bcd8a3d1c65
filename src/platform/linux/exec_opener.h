#pragma once
// Programs start directly, with no shell between; documents and web addresses go to the
// desktop's opener, xdg-open, found on $PATH. A file marked executable is a program: if it
// cannot be started (a folder mounted without execution, say) it is not handed to the opener,
// which could run it in some other way.

#include "platform/program_opener.h"

namespace zorvat::linux_backend {

class ExecOpener final : public ProgramOpener {
 public:
  bool OpenAddress(const std::string& address) override;
  bool OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) override;
  bool StartProgram(const std::string& file, const std::string& parameters, const std::string& folder) override;
};

}  // namespace zorvat::linux_backend
