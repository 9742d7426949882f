# Every command's own help, as a section of loomwright-kits(1): run by the
# build with -DTOOL=... -DOUT=...
set(text "[COMMANDS]\n")
foreach(command show check export set import keys history undo)
  execute_process(COMMAND "${TOOL}" help ${command} OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} help ${command} failed")
  endif()
  # roff: a leading dot or apostrophe would be a request, backslashes escapes.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE "${OUT}" "${text}")
