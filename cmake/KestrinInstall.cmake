# Installing the game the way Linux players and packagers expect: the program in games/, its
# read-only content in share/kestrin/ (the program looks there, as ../share/kestrin from its own
# folder, when nothing lies beside it), a desktop entry, the icon at the usual sizes, the AppStream
# metainfo, a manual page, the copyright and the changelog; and a Debian package of all of it made
# by CPack (tools/package.sh).

# The three interface faces are copied beside the program in a build; an install may leave them out
# when the system's own Liberation fonts are there, which the program falls back on.
option(KESTRIN_INSTALL_FONTS "Install the interface fonts with the game's content" ON)
# The game has no web home of its own yet: the id names it under the domain reserved for examples,
# which belongs to no one, in reverse order and lower case as AppStream wants it. The metainfo
# offers no screenshots until the pictures are published somewhere that answers.
set(KESTRIN_APPSTREAM_ID "org.example.kestrin")
# Where the program goes under the prefix: a game's place in the Debian layout.
set(KESTRIN_GAMES_DIR games)

# The icon, painted by the content generator from its recipe at each size.
set(icon_recipe ${CMAKE_SOURCE_DIR}/data/content/icons/kestrin.txt)
set(icon_outputs)
foreach(size 48 128 256)
  set(out ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/kestrin.png)
  set(depfile ${CMAKE_BINARY_DIR}/tools/content/icon-${size}.d)
  add_custom_command(
    OUTPUT ${out}
    COMMAND contentgen icon ${size} ${icon_recipe} ${out} --root ${CMAKE_SOURCE_DIR}/data/content
            --fonts ${KESTRIN_FONT_FOLDER} --depfile ${depfile}
    DEPENDS contentgen ${icon_recipe}
    DEPFILE ${depfile}
    COMMENT "Making the ${size}-pixel icon"
    VERBATIM)
  list(APPEND icon_outputs ${out})
endforeach()
add_custom_target(kestrin_icons ALL DEPENDS ${icon_outputs})

# The metainfo names the release it describes; a version raised without a release entry is caught here.
file(READ ${CMAKE_SOURCE_DIR}/dist/kestrin.metainfo.xml.in metainfo_text)
string(FIND "${metainfo_text}" "<release version=\"${PROJECT_VERSION}\"" release_at)
if(release_at EQUAL -1)
  message(FATAL_ERROR "dist/kestrin.metainfo.xml.in has no release entry for version ${PROJECT_VERSION}")
endif()
set(KESTRIN_METAINFO ${CMAKE_BINARY_DIR}/dist/${KESTRIN_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/dist/kestrin.metainfo.xml.in ${KESTRIN_METAINFO} @ONLY)

# The changelog as the package keeps it, compressed without a time stamp so that two builds
# make the same bytes; its newest entry must be this version's.
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog changelog_first LIMIT_COUNT 1)
if(NOT changelog_first MATCHES "^kestrin \\(${PROJECT_VERSION}-[0-9]+\\) ")
  message(FATAL_ERROR "dist/changelog does not begin with an entry for version ${PROJECT_VERSION}")
endif()
set(KESTRIN_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
set(KESTRIN_MANUAL ${CMAKE_BINARY_DIR}/dist/kestrin.6.gz)
add_custom_command(
  OUTPUT ${KESTRIN_CHANGELOG}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/dist/changelog > ${KESTRIN_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog")
add_custom_command(
  OUTPUT ${KESTRIN_MANUAL}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/dist/kestrin.6 > ${KESTRIN_MANUAL}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/kestrin.6
  COMMENT "Compressing the manual page")
add_custom_target(kestrin_docs ALL DEPENDS ${KESTRIN_CHANGELOG} ${KESTRIN_MANUAL})

# The layout under the prefix is fixed: the program finds its content as ../share/kestrin.
install(TARGETS kestrin RUNTIME DESTINATION ${KESTRIN_GAMES_DIR})
# A stripped install (the package's) also drops the compiler's version notes, which nothing reads.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESTRIN_GAMES_DIR}/kestrin\" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR \"could not remove the .comment section of the program\")
    endif()
  endif()")
# A ".part" file is what an interrupted generator left behind.
install(DIRECTORY "${KESTRIN_PROGRAM_DIR}/Demo Data" "${KESTRIN_PROGRAM_DIR}/Scenarios" DESTINATION share/kestrin
  PATTERN "*.part" EXCLUDE)
if(KESTRIN_INSTALL_FONTS AND EXISTS "${KESTRIN_PROGRAM_DIR}/Fonts")
  install(DIRECTORY "${KESTRIN_PROGRAM_DIR}/Fonts" DESTINATION share/kestrin)
endif()
# The desktop entry starts the program by its installed path, made when the install runs (the
# prefix of cmake --install, or /usr in the package): the games folder is not on every session's
# PATH (root's, for one).
set(KESTRIN_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/dist/kestrin.desktop)
install(CODE "set(KESTRIN_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/dist/kestrin.desktop.in\")
  set(KESTRIN_DESKTOP_ENTRY \"${KESTRIN_DESKTOP_ENTRY}\")
  set(KESTRIN_GAMES_DIR ${KESTRIN_GAMES_DIR})")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${KESTRIN_DESKTOP_ENTRY} DESTINATION share/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${KESTRIN_METAINFO} DESTINATION share/metainfo)
install(FILES ${KESTRIN_MANUAL} DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${KESTRIN_CHANGELOG} DESTINATION share/doc/kestrin)
install(FILES ${CMAKE_SOURCE_DIR}/dist/lintian-overrides DESTINATION share/lintian/overrides RENAME kestrin)

# The Debian package. The shared libraries' packages (SDL2, SDL2_ttf, OpenAL Soft, the C++ runtime)
# are found from the program by dpkg-shlibdeps; the fonts it opens at run time are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin developers")
set(CPACK_PACKAGE_CONTACT "Kestrin developers <kestrin@kestrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tactical battles of the Second World War, fought a minute at a time")
# Debian shows the description as it stands: each line under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin is a turn-based tactical battle game of the Second World War on a
3-D battlefield: infantry, guns, vehicles, fortifications and air support.
Each turn has an orders phase and a computed minute of battle, played
against the computer, hotseat, by e-mail or over TCP/IP.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of a version: the changelog's entry names the same revision.
string(REGEX REPLACE "^kestrin \\([^-]+-([0-9]+)\\).*" "\\1" KESTRIN_DEBIAN_REVISION "${changelog_first}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTRIN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
include(CPack)
