// The program's entry point. The command line is not read.

#include "app/startup.h"

int main(int argc, char* argv[]) { return zorvat::RunZorvat(argc, argv); }
