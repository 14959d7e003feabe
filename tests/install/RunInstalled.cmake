# cmake -DBUILD_DIR=... -DROOT=... -DMETAINFO=... -P RunInstalled.cmake
# Installs the build into ROOT/prefix, checks the layout, and runs the installed program headless
# for a few frames from ROOT/elsewhere, started by the desktop entry's command, where it must find
# its content without a word; a copy of the program with no content anywhere must name the folders
# it looked in.
set(prefix ${ROOT}/prefix)
set(elsewhere ${ROOT}/elsewhere)
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${elsewhere} ${ROOT}/data)

# Stripped, as the package installs it.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --strip
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}): ${errors}")
endif()

set(expected
  games/kestrin
  "share/kestrin/Demo Data/BMP/11003.bmp"
  "share/kestrin/Demo Data/WAV/00005010.wav"
  share/applications/kestrin.desktop
  share/icons/hicolor/48x48/apps/kestrin.png
  share/icons/hicolor/128x128/apps/kestrin.png
  share/icons/hicolor/256x256/apps/kestrin.png
  share/metainfo/${METAINFO}
  share/man/man6/kestrin.6.gz
  share/doc/kestrin/copyright
  share/doc/kestrin/changelog.Debian.gz)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB scenarios "${prefix}/share/kestrin/Scenarios/*.qve")
if(NOT scenarios)
  message(FATAL_ERROR "no scenarios installed in share/kestrin/Scenarios")
endif()
# Nothing but the program in games/, so the run below can only find its content in share/kestrin.
file(GLOB in_games RELATIVE ${prefix}/games ${prefix}/games/*)
if(NOT in_games STREQUAL "kestrin")
  message(FATAL_ERROR "games/ holds more than the program: ${in_games}")
endif()
if(EXISTS ${prefix}/bin)
  message(FATAL_ERROR "a game installs nothing into bin/")
endif()

# The stripped program keeps no .comment section (the compiler's version notes, which nothing
# reads and lintian flags).
execute_process(COMMAND objdump --section-headers ${prefix}/games/kestrin
  RESULT_VARIABLE result OUTPUT_VARIABLE sections)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump cannot read the installed program: ${result}")
endif()
if(sections MATCHES " \\.comment ")
  message(FATAL_ERROR "the stripped program still has a .comment section")
endif()

# The copyright in the machine-readable form, naming the game and its licence.
file(STRINGS ${prefix}/share/doc/kestrin/copyright copyright)
list(GET copyright 0 format)
if(NOT format STREQUAL "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
   OR NOT copyright MATCHES "Upstream-Name: Kestrin" OR NOT copyright MATCHES "License: Kestrin")
  message(FATAL_ERROR "the copyright is not in the machine-readable form: ${copyright}")
endif()
# The changelog and the manual page are compressed and name the game.
foreach(compressed share/doc/kestrin/changelog.Debian.gz share/man/man6/kestrin.6.gz)
  execute_process(COMMAND gzip -dc ${prefix}/${compressed} RESULT_VARIABLE result OUTPUT_VARIABLE text)
  if(NOT result EQUAL 0 OR NOT text MATCHES "kestrin")
    message(FATAL_ERROR "${compressed} cannot be read: ${result}")
  endif()
  if(compressed MATCHES "kestrin.6.gz" AND NOT text MATCHES "^\\.TH KESTRIN 6")
    message(FATAL_ERROR "${compressed} is not a manual page of section 6")
  endif()
endforeach()

# The desktop entry starts the installed program by its path.
file(STRINGS ${prefix}/share/applications/kestrin.desktop exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" exec_command "${exec_line}")
if(NOT exec_command STREQUAL "${prefix}/games/kestrin")
  message(FATAL_ERROR "the desktop entry starts '${exec_command}', not ${prefix}/games/kestrin")
endif()

# Runs a program headless for a few frames from the other folder; its words go into the variable.
function(run_headless program words)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
            XDG_DATA_HOME=${ROOT}/data ${program} --headless --frames 5
    WORKING_DIRECTORY ${elsewhere}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} ended with ${result}: ${output}${errors}")
  endif()
  set(${words} "${output}${errors}" PARENT_SCOPE)
endfunction()

# Installed and started as the desktop starts it: the content is found in share/kestrin and
# nothing is said about it.
run_headless(${exec_command} words)
foreach(word "folders looked in" "is missing" "is damaged")
  string(FIND "${words}" "${word}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed program did not find its content: ${words}")
  endif()
endforeach()

# The same program alone in a bin/ with no content anywhere names both folders it looked in.
file(COPY ${prefix}/games/kestrin DESTINATION ${ROOT}/bare/bin)
run_headless(${ROOT}/bare/bin/kestrin words)
string(FIND "${words}" "folders looked in: ${ROOT}/bare/bin, ${ROOT}/bare/share/kestrin" at)
if(at EQUAL -1)
  message(FATAL_ERROR "without content the program did not name the folders it looked in: ${words}")
endif()
