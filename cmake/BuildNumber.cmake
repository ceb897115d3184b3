# Writes OUTPUT (a header defining VELMORA_BUILD_NUMBER) at build time, so the
# build number follows the sources without reconfiguring. The number is
# VELMORA_BUILD_NUMBER when given (a build from a source archive), else the
# count of commits in SOURCE_DIR's history, else the build date (YYYYMMDD).
# The file is rewritten only when the number changes.
cmake_policy(SET CMP0053 NEW)
if(NOT BUILD_NUMBER)
  execute_process(COMMAND git rev-list --count HEAD
                  WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR NOT BUILD_NUMBER MATCHES "^[0-9]+$")
    string(TIMESTAMP BUILD_NUMBER "%Y%m%d" UTC)
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}"
     CONTENT "#pragma once\n#define VELMORA_BUILD_NUMBER \"@BUILD_NUMBER@\"\n" @ONLY)
