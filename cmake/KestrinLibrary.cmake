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
  kestrin_rules_without_comparison_tracing(${name} "${sources}")
endfunction()

# The fuzzer's comparison hooks call out at every comparison, a tenth of the sanitized tests'
# time when they run through the rules, sight lines and route searches, where no fuzz target needs
# them: the targets' inputs are files and messages. The rule folders' sources and the platform's
# (the rasterizer draws every frame the view tests take) keep the coverage counters but not the
# comparison hooks, except those that read a stream (they include the file stream), whose
# comparisons against stored values the fuzzer learns from. Decided when the build is configured.
set(KESTRIN_RULE_FOLDERS units unitkinds map battle opponent render models platform)
function(kestrin_rules_without_comparison_tracing name sources)
  if(NOT KESTRIN_FUZZ OR NOT name IN_LIST KESTRIN_RULE_FOLDERS)
    return()
  endif()
  foreach(source ${sources})
    file(STRINGS ${source} reads REGEX "#include \"framework/FileStream.h\"" LIMIT_COUNT 1)
    if(NOT reads)
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
    endif()
  endforeach()
endfunction()
