# Puts beside the Windows program the DLLs it and its application library load: Qt's libraries
# and plugins, QCoro, OpenSSL, zlib and the mingw-w64 runtime.
#   cmake -DPROGRAM_DIR=<folder of Orvanta.exe> -DPREFIXES=<prefix>|<prefix>...
#         -DCOMPILER=<the C++ compiler> -P deploy_windows_program.cmake
string(REPLACE "|" ";" PREFIXES "${PREFIXES}")
set(dlls)
foreach(prefix IN LISTS PREFIXES)
  file(GLOB found "${prefix}/bin/*.dll")
  list(FILTER found EXCLUDE REGEX "/(Qt6(OpenGL|OpenGLWidgets|Test|Xml|Sql|DBus|PrintSupport|Concurrent)[^/]*)\\.dll$")
  list(APPEND dlls ${found})
endforeach()
foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND "${COMPILER}" -print-file-name=${name}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    find_file(path_${name} ${name} PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin
              NO_DEFAULT_PATH)
    set(path "${path_${name}}")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no ${name} for the Windows program")
  endif()
  list(APPEND dlls "${path}")
endforeach()
file(COPY ${dlls} DESTINATION "${PROGRAM_DIR}")

foreach(prefix IN LISTS PREFIXES)
  foreach(kind platforms tls styles imageformats)
    if(IS_DIRECTORY "${prefix}/plugins/${kind}")
      file(GLOB plugins "${prefix}/plugins/${kind}/*.dll")
      file(COPY ${plugins} DESTINATION "${PROGRAM_DIR}/${kind}")
    endif()
  endforeach()
endforeach()
