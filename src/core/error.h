#pragma once

#include <stdexcept>
#include <string>

namespace zorvat {

// Every failure the program raises carries a message for the user; the UI shows it as it is.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that should hold a number or a date and does not.
class ConvertError : public Error {
 public:
  using Error::Error;
};

}  // namespace zorvat
