# A target of the tree whose folder never asks for the warnings still gets them, errors included.
set(ORVANTA_WERROR ON)
include(OrvantaWarnings)
add_subdirectory(tests/unwarned)
