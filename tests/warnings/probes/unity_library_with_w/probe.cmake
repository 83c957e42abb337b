# A unity-built library that turns every warning off again.
include(OrvantaWarnings)
target_compile_options(orvanta_app_core PRIVATE -w)
