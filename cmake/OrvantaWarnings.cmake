# Warnings on, for our own targets only: the layer check's end of configuration applies them to
# every target of the tree, whether its folder asked or not. Designated initializers leave out
# the members that keep their defaults on purpose, so a member left out is no warning here.
# scripts/test builds with ORVANTA_WERROR, so a new warning fails the tests.
option(ORVANTA_WERROR "Treat the warnings of our own targets as errors" OFF)
function(orvanta_target_defaults target)
  set_property(TARGET ${target} PROPERTY ORVANTA_WARNINGS ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers
                                           $<$<BOOL:${ORVANTA_WERROR}>:-Werror>)
  # GCC 12 reports string copies that may overlap and members that may be used uninitialized
  # inside libstdc++'s string code once it is inlined into an optimised build, where neither can
  # happen; the definite -Wuninitialized stays on.
  target_compile_options(${target} PRIVATE
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-maybe-uninitialized>)
  # In a unity file GCC takes the sources it includes for headers, and reports every type of a
  # source's anonymous namespace that a class or coroutine frame holds as one a header exposes.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
endfunction()
