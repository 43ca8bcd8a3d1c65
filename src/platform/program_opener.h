#pragma once
// Starting programs and opening documents and web addresses, as a desktop's "open" does.

#include <string>

namespace zorvat {

class ProgramOpener {
 public:
  virtual ~ProgramOpener() = default;
  // Opens a web address in the user's preferred application.
  virtual bool OpenAddress(const std::string& address) = 0;
  // Starts `file` with `parameters` when it is a program, otherwise opens it as a document.
  // `folder` is the working folder; empty keeps the current one. True only when the
  // program or the opener started.
  virtual bool OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) = 0;
  // Starts `file` as a program, and only so: when it cannot be executed it is not opened in
  // any other way. True only when the program started.
  virtual bool StartProgram(const std::string& file, const std::string& parameters, const std::string& folder) = 0;
};

}  // namespace zorvat
