# Installing the game the way Linux players and packagers expect: the program in bin/, its read-only
# content in share/kestrin/ (the program looks there, as ../share/kestrin from its own folder, when
# nothing lies beside it), a desktop entry, the icon at the usual sizes and the AppStream metainfo;
# and a Debian package of all of it made by CPack (tools/package.sh).

# The three interface faces are copied beside the program in a build; an install may leave them out
# when the system's own Liberation fonts are there, which the program falls back on.
option(KESTRIN_INSTALL_FONTS "Install the interface fonts with the game's content" ON)
# The game has no web home of its own yet: these name one that can never resolve until it has.
set(KESTRIN_APPSTREAM_ID "invalid.kestrin.Kestrin" CACHE STRING "The AppStream component id")
set(KESTRIN_SCREENSHOT_URL "https://kestrin.invalid/screenshots/" CACHE STRING
    "Where the metainfo's screenshots (docs/screenshots) are published, ending with a slash")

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

# The layout under the prefix is fixed: the program finds its content as ../share/kestrin.
install(TARGETS kestrin RUNTIME DESTINATION bin)
# A ".part" file is what an interrupted generator left behind.
install(DIRECTORY "${KESTRIN_PROGRAM_DIR}/Demo Data" "${KESTRIN_PROGRAM_DIR}/Scenarios" DESTINATION share/kestrin
  PATTERN "*.part" EXCLUDE)
if(KESTRIN_INSTALL_FONTS AND EXISTS "${KESTRIN_PROGRAM_DIR}/Fonts")
  install(DIRECTORY "${KESTRIN_PROGRAM_DIR}/Fonts" DESTINATION share/kestrin)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/dist/kestrin.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${KESTRIN_METAINFO} DESTINATION share/metainfo)

# The Debian package. The shared libraries' packages (SDL2, SDL2_ttf, OpenAL Soft, the C++ runtime)
# are found from the program by dpkg-shlibdeps; the fonts it opens at run time are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin developers")
set(CPACK_PACKAGE_CONTACT "Kestrin developers <kestrin@kestrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tactical battles of the Second World War, fought a minute at a time")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin is a turn-based tactical battle game of the Second World War on a 3-D battlefield:
infantry, guns, vehicles, fortifications and air support, an orders phase and a computed
one-minute action phase each turn, against the computer, hotseat, by e-mail or over TCP/IP.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
include(CPack)
