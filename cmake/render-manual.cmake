# Renders the manual page as plain ASCII text with CR LF line ends, for the
# Windows package. Arguments: GROFF, MANUAL, OUTPUT.
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -ww ${MANUAL}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${MANUAL}: ${result} ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
