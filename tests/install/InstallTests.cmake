# The installed game: installed into a prefix of its own under the build folder and started from
# another folder, its content found through ../share/kestrin; the desktop entry and the metainfo as
# installed pass the desktop's own checkers.
set(install_test_root ${CMAKE_BINARY_DIR}/install-test)
add_test(NAME kestrin_install COMMAND ${CMAKE_COMMAND}
  -DBUILD_DIR=${CMAKE_BINARY_DIR} -DROOT=${install_test_root}
  -DMETAINFO=${KESTRIN_APPSTREAM_ID}.metainfo.xml
  -P ${CMAKE_CURRENT_LIST_DIR}/RunInstalled.cmake)
set_tests_properties(kestrin_install PROPERTIES FIXTURES_SETUP kestrin_installed TIMEOUT 120)

add_test(NAME kestrin_install_desktop_entry COMMAND desktop-file-validate
  ${install_test_root}/prefix/share/applications/kestrin.desktop)
add_test(NAME kestrin_install_metainfo COMMAND appstreamcli validate --no-net --pedantic
  ${install_test_root}/prefix/share/metainfo/${KESTRIN_APPSTREAM_ID}.metainfo.xml)
set_tests_properties(kestrin_install_desktop_entry kestrin_install_metainfo PROPERTIES
  FIXTURES_REQUIRED kestrin_installed TIMEOUT 60)
# Clean means without a word: not even a note or a pedantic remark.
set_tests_properties(kestrin_install_metainfo PROPERTIES FAIL_REGULAR_EXPRESSION "(^|\n)[IWEP]: ")
set_tests_properties(kestrin_install_desktop_entry PROPERTIES FAIL_REGULAR_EXPRESSION "(error|warning|hint):")

# The icons the build made are checked by the tests too.
add_dependencies(kestrin_tests kestrin_icons)
