// A header of app/'s root, above every layer of the application.
#pragma once

inline int entryValue() { return 3; }
