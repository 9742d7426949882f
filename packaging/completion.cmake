# Fills the key names into the bash completion: run by the build with
# -DTOOL=... -DIN=... -DOUT=...
execute_process(COMMAND "${TOOL}" keys OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} keys failed")
endif()
string(REGEX MATCHALL "(^|\n)[a-z0-9.]+" names "${listing}")
set(LOOMWRIGHT_KEYS "")
foreach(n IN LISTS names)
  string(STRIP "${n}" n)
  string(APPEND LOOMWRIGHT_KEYS " ${n}")
endforeach()
string(STRIP "${LOOMWRIGHT_KEYS}" LOOMWRIGHT_KEYS)
configure_file("${IN}" "${OUT}" @ONLY)
