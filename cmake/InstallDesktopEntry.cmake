# Run by the install (install(SCRIPT)): writes the desktop entry, whose Exec names the program by
# its installed path under the prefix that this install uses. Given: KESTRIN_DESKTOP_TEMPLATE,
# KESTRIN_DESKTOP_ENTRY and KESTRIN_GAMES_DIR.
set(program "${CMAKE_INSTALL_PREFIX}/${KESTRIN_GAMES_DIR}/kestrin")
# These would need escapes of two kinds in the entry; no folder a player or packager installs to
# holds them.
if(program MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "the desktop entry cannot name the program at ${program}")
endif()
# A space and the like are allowed inside double quotes.
if(program MATCHES "[ \t'<>~|&;*?#()]")
  set(program "\"${program}\"")
endif()
file(READ "${KESTRIN_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@KESTRIN_INSTALLED_PROGRAM@" "${program}" entry "${entry}")
file(WRITE "${KESTRIN_DESKTOP_ENTRY}" "${entry}")
