# Builds the delivered database from the schema and the seed rows:
#   cmake -DSQLITE3=... -DSCHEMA=... -DSEED=... -DOUTPUT=... -DMODE=<file(CHMOD) permissions, joined by commas> -P make_database.cmake
# The file is made under a temporary name and renamed, so a failed run leaves no half file, and
# it has the permissions asked for from the start, whatever the umask.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(temp "${OUTPUT}.new")
file(REMOVE "${temp}")
execute_process(
  COMMAND "${SQLITE3}" -bail "${temp}" ".read '${SCHEMA}'" ".read '${SEED}'" "PRAGMA integrity_check;"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "ok\n")
  file(REMOVE "${temp}")
  message(FATAL_ERROR "Building ${OUTPUT} failed (${result}): ${errors}${output}")
endif()
string(REPLACE "," ";" permissions "${MODE}")
file(CHMOD "${temp}" PERMISSIONS ${permissions})
file(RENAME "${temp}" "${OUTPUT}")
