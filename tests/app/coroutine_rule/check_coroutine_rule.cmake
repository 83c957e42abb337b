# The coroutine rule (README, "Developers"): a co_await awaits what a statement of its own has
# named, never a call's temporary result ("co_await f(...)", "co_await std::move(f())"), and
# never inside a conditional expression. GCC 12 destroys such temporaries twice or too early.
#
#   cmake -DROOT=<tree> -DFOLDERS=<a;b> -DALLOWED=<file> -P check_coroutine_rule.cmake
#
# Every .cpp and .h below ROOT/<folder> is read; a file may hold no more awaited temporaries
# than ALLOWED lists for it ("<path> <count>" lines, "#" comments), so a new one fails the check
# and names its file and line.
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "check_coroutine_rule: ROOT and FOLDERS are required")
endif()

set(allowed_counts "")
if(ALLOWED)
  file(STRINGS "${ALLOWED}" allowed_lines REGEX "^[^#].* [0-9]+$")
  foreach(line IN LISTS allowed_lines)
    string(REGEX REPLACE " [0-9]+$" "" path "${line}")
    string(REGEX REPLACE "^.* " "" count "${line}")
    set(allowed_${path} ${count})
  endforeach()
endif()

set(faults "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" lines)
    set(number 0)
    set(found 0)
    set(where "")
    set(carried "")
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # A comment line says nothing; an await of a named object ("co_await std::move(x)",
      # "co_await wait") is the rule kept.
      if(line MATCHES "^[ \t]*//")
        continue()
      endif()
      # A co_await that ends its line awaits what the next line begins with.
      set(line "${carried}${line}")
      set(carried "")
      string(REGEX REPLACE "co_await std::move\\([A-Za-z_][A-Za-z0-9_]*\\)" "" rest "${line}")
      if(rest MATCHES "co_await[ \t]*$")
        set(carried "co_await ")
        continue()
      endif()
      if(rest MATCHES "co_await[ \t(]+[A-Za-z_][A-Za-z0-9_:<>.>-]*[ \t]*\\(" OR
         rest MATCHES "co_await[ \t]+[A-Za-z_][A-Za-z0-9_]*(\\.|->)[A-Za-z_][A-Za-z0-9_:<>]*\\(" OR
         # Inside a conditional expression, either way round.
         line MATCHES "[?:][ \t]*co_await" OR line MATCHES "co_await[ \t]*\\([^;]*\\?")
        math(EXPR found "${found} + 1")
        string(APPEND where " ${number}")
      endif()
    endforeach()
    set(limit 0)
    if(DEFINED allowed_${source})
      set(limit ${allowed_${source}})
    endif()
    if(found GREATER limit)
      string(APPEND faults "\n  ${source}: ${found} awaited temporaries (allowed ${limit}), lines${where}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "co_await of a temporary, against the coroutine rule (README, \"Developers\"):${faults}")
endif()
