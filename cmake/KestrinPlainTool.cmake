# A generator that the build runs over the shipped recipes: built without the sanitizers and the
# fuzzer's coverage, which slowed every picture, sound and model it makes several times over and
# cannot be cached as compiling is. Its readers stay instrumented where the tests and the fuzz
# targets link them. The target must link nothing that is instrumented.
function(kestrin_plain_tool target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(REMOVE_ITEM options ${KESTRIN_INSTRUMENT_COMPILE_OPTIONS} ${KESTRIN_INSTRUMENT_LINK_OPTIONS})
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()
