// The program's entry point. The command line is not read.

#include <cstdio>
#include <exception>

#include "app/startup.h"

int main(int argc, char* argv[]) {
  // An error nobody caught ends the program with its message, never by abort.
  try {
    return zorvat::RunZorvat(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zorvat: unknown error\n");
  }
  return 1;
}
