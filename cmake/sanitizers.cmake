if(ZORVAT_SANITIZE AND ZORVAT_TSAN)
  message(FATAL_ERROR "ZORVAT_SANITIZE and ZORVAT_TSAN cannot be combined")
endif()
# A sanitizer build is for running the tests: optimised lightly and with line tables only, as
# the sanitizers' makers advise for their reports, it builds in two thirds of the time.
if(ZORVAT_SANITIZE OR ZORVAT_TSAN)
  add_compile_options(-O1 -g1)
endif()
if(ZORVAT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZORVAT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
