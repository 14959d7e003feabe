# The standard headers that nearly every file reads, parsed once for the whole build instead of
# once a file: most of a file's compile time went into them. The libraries, the programs built
# from them and the benchmarks share one precompiled header; the tests have their own with the
# test framework in it.
set(KESTRIN_STANDARD_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <memory> <string> <string_view> <vector>)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/kestrin_pch.cpp
  CONTENT "// Only here to carry the shared precompiled header.\n")
add_library(kestrin_pch STATIC ${CMAKE_BINARY_DIR}/pch/kestrin_pch.cpp)
target_precompile_headers(kestrin_pch PRIVATE ${KESTRIN_STANDARD_HEADERS})

# A target whose compile options are the build's own takes the shared header.
function(kestrin_precompiled target)
  target_precompile_headers(${target} REUSE_FROM kestrin_pch)
endfunction()
