# Writes the game's manual page from its own --help and --version (cmake -P, run by
# packaging/CMakeLists.txt), so the page never tells other options than the game takes.
# In: HOOPS (the built game), OUT (the page, hoops.6).
execute_process(COMMAND "${HOOPS}" --help OUTPUT_VARIABLE help RESULT_VARIABLE help_rc)
execute_process(COMMAND "${HOOPS}" --version OUTPUT_VARIABLE version RESULT_VARIABLE version_rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT help_rc EQUAL 0 OR NOT version_rc EQUAL 0)
  message(FATAL_ERROR "${HOOPS} --help or --version failed: the manual page cannot be written")
endif()
string(REGEX REPLACE "^hoops " "" number "${version}")
# roff reads a backslash as an escape, and a line that starts with . or ' as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "\n${help}")
set(page ".TH HOOPS 6 \"\" \"hoops ${number}\" \"Games\"
.SH NAME
hoops \\- a 3D basketball shooting game: flick the ball, sink the shot
.SH SYNOPSIS
.B hoops
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
Swipe upward to throw the ball at the hoop. Three modes: Classic (a set of balls), TimeAttack
(against the clock) and GoalAttack (a target score for each stage); the world top ten of each
mode comes from a score server.
.PP
The options, as \\fBhoops \\-\\-help\\fR prints them:
.PP
.nf
${help}
.fi
.SH FILES
.TP
.I ../share/hoops/assets
the game's pictures, sounds, fonts and texts, beside the folder of the program
.TP
.I $XDG_DATA_HOME/hoops/prefs.sqlite
the stored preferences (by default \\fI~/.local/share/hoops/prefs.sqlite\\fR)
.SH SEE ALSO
.B hoops-server
is the score server; its systemd unit is \\fBhoops-server.service\\fR.
")
file(WRITE "${OUT}.part" "${page}")
file(RENAME "${OUT}.part" "${OUT}")
