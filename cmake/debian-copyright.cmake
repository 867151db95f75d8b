# Writes Debian's copyright file, in the machine-readable format, from the
# licence: its copyright line and its text are taken as they stand, so that
# the two cannot differ. Run as: cmake -DLICENSE=... -DOUTPUT=... -P this
file(READ ${LICENSE} licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "${LICENSE}: no line 'Copyright (c) ...' followed by the licence text")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)
# A paragraph's continuation lines begin with a blank; an empty line is " .".
string(REPLACE "\n" "\n " text "${text}")
string(REPLACE "\n \n" "\n .\n" text "${text}")
file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qortimes

Files: *
Copyright: ${holder}
License: MIT
 ${text}
")
