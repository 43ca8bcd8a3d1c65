# Warnings are on everywhere and stop the build; so does a precompiled header the compiler cannot use.
add_library(zorvat_warnings INTERFACE)
target_compile_options(zorvat_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wformat=2 -Winvalid-pch -Werror)
