# The tree with its real warnings; the application's layers compile in unity files.
include(OrvantaWarnings)
