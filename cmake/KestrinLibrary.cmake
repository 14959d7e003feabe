# One static library per subsystem folder. Sources are found by glob so that adding a file
# needs no edit here; CONFIGURE_DEPENDS re-runs the glob when files come or go.
function(kestrin_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    # A subsystem with no code yet still links, so the programs need not know which are empty.
    set(sources ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    # Written only when it changes, so that configuring again rebuilds and relinks nothing.
    file(CONFIGURE OUTPUT ${sources} CONTENT "// ${name} has no code yet.\n")
  endif()
  add_library(${name} STATIC ${sources})
  kestrin_precompiled(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # The simulation never sees the machine's headers: only the platform's own interface.
  target_link_libraries(${name} PUBLIC kestrin_platform_api)
endfunction()
