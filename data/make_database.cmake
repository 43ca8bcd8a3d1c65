# Builds the delivered database from the schema and the seed rows:
#   cmake -DSQLITE3=... -DSCHEMA=... -DSEED=... -DOUTPUT=... -P make_database.cmake
# The file is made under a temporary name and renamed, so a failed run leaves no half file,
# and it is readable by its owner only.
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
file(CHMOD "${temp}" PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${temp}" "${OUTPUT}")
