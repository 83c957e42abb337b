# Build switches shared by every folder.
#
# Three builds come out of one tree:
#  - the native build (default): everything, with Qt, the application and the sim platform;
#  - the ThreadSanitizer build (ORVANTA_SANITIZE=thread): the Qt-free parts and their tests;
#  - the AddressSanitizer + UBSan build (ORVANTA_SANITIZE=address, clang): everything, with
#    the fuzz harnesses built for libFuzzer (ORVANTA_FUZZ);
#  - the Windows cross build (mingw-w64 toolchain file): the Qt-free host code, the real
#    win32 platform layer and the tests that run under wine; with ORVANTA_WITH_QT and the
#    libraries of scripts/windows-deps on CMAKE_PREFIX_PATH, also the application library
#    (data/app.dll) and the whole program.

option(ORVANTA_BUILD_TESTS "Build the tests" ON)
option(ORVANTA_BUILD_BENCHMARKS "Build the benchmarks (not run by ctest)" ON)
set(ORVANTA_SANITIZE "" CACHE STRING
    "Sanitizer for this build: empty, thread, or address (AddressSanitizer and UBSan)")
set_property(CACHE ORVANTA_SANITIZE PROPERTY STRINGS "" thread address)
if(ORVANTA_SANITIZE AND NOT ORVANTA_SANITIZE MATCHES "^(thread|address)$")
  message(FATAL_ERROR "ORVANTA_SANITIZE must be empty, thread or address, not ${ORVANTA_SANITIZE}")
endif()
option(ORVANTA_FUZZ "Build the fuzz harnesses as libFuzzer programs (clang)" OFF)

if(WIN32)
  set(ORVANTA_PLATFORM "win32")
else()
  set(ORVANTA_PLATFORM "sim")
endif()

# Qt is the application's toolkit; the host's tunnel logic must build without it. Qt itself is
# not built with ThreadSanitizer, so that build leaves the Qt parts out.
if(WIN32 OR ORVANTA_SANITIZE STREQUAL "thread")
  set(_orvanta_qt_default OFF)
else()
  set(_orvanta_qt_default ON)
endif()
option(ORVANTA_WITH_QT "Build the Qt parts (application library, event-loop glue)" ${_orvanta_qt_default})

if(ORVANTA_SANITIZE OR WIN32)
  set(ORVANTA_BUILD_BENCHMARKS OFF)
endif()

if(ORVANTA_SANITIZE STREQUAL "address")
  # Undefined behaviour fails the run like a memory error. The vptr check is left out: Qt's
  # libraries are not built with it; so is the function check, which clang 14 cannot emit for
  # coroutines ("cannot represent a difference across sections").
  set(_orvanta_sanitizers address,undefined)
  # Reports stop the test through UBSAN_OPTIONS=halt_on_error=1 (scripts/test), which still
  # lets tests/fuzz/ubsan.supp pass over the known reports in outside headers.
  add_compile_options(-fsanitize=${_orvanta_sanitizers} -fno-sanitize=vptr,function
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_orvanta_sanitizers} -fno-sanitize=vptr,function)
elseif(ORVANTA_SANITIZE)
  add_compile_options(-fsanitize=${ORVANTA_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ORVANTA_SANITIZE})
endif()
if(ORVANTA_FUZZ)
  # Coverage for libFuzzer in every object (the test programs take it off again, see
  # orvanta_add_test); only the harnesses link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# mold links the native builds' programs in a tenth of the time of the default linker (a test
# program over Qt in under a second instead of nine); mingw-w64 links with its own.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(ORVANTA_MOLD ld.mold)
  if(ORVANTA_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

find_package(Threads REQUIRED)
if(CMAKE_CROSSCOMPILING)
  # The build machine's nlohmann-json is header-only: the cross build gets a folder that
  # holds only it, never the rest of the build machine's /usr/include.
  set(_orvanta_header_only "${CMAKE_BINARY_DIR}/header-only")
  file(MAKE_DIRECTORY "${_orvanta_header_only}")
  file(CREATE_LINK /usr/include/nlohmann "${_orvanta_header_only}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json INTERFACE)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
  target_include_directories(nlohmann_json SYSTEM INTERFACE "${_orvanta_header_only}")
else()
  find_package(nlohmann_json 3.11 REQUIRED)
endif()

if(ORVANTA_WITH_QT AND WIN32)
  # Qt's tools (moc) are the build machine's own.
  set(QT_HOST_PATH /usr CACHE PATH "Qt of the build machine, whose tools the cross build runs")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
      "The CMake packages of the build machine's Qt")
  set(CMAKE_AUTOMOC ON)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network)
elseif(ORVANTA_WITH_QT)
  set(CMAKE_AUTOMOC ON)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Test HttpServer)
  # Qt Test names each test's source and build folders in definitions for QFINDTESTDATA, which
  # no test uses: they differ in every checkout and keep every test object out of the compiler
  # cache.
  get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${test_definitions}")
endif()
if(ORVANTA_WITH_QT)
  find_package(QCoro6 REQUIRED COMPONENTS Core Network)
  find_package(OpenSSL 3 REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(simdjson 3 REQUIRED)

  # nanosvg's headers draw the SVG pictures in every build (Debian's Qt for Windows has no Qt
  # SVG): scripts/windows-deps fetches them once per machine, or ORVANTA_NANOSVG_DIR names them.
  set(ORVANTA_NANOSVG_DIR "" CACHE PATH "A folder holding include/nanosvg/nanosvg.h")
  set(_orvanta_nanosvg "${ORVANTA_NANOSVG_DIR}")
  if(NOT _orvanta_nanosvg)
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/windows-deps" --dir nanosvg
                    OUTPUT_VARIABLE _orvanta_nanosvg OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT EXISTS "${_orvanta_nanosvg}/include/nanosvg/nanosvgrast.h")
    message(FATAL_ERROR "nanosvg is missing (${_orvanta_nanosvg}): run scripts/setup, or "
                        "ORVANTA_WIN_DEPS_ONLY=nanosvg scripts/windows-deps")
  endif()
  add_library(orvanta_nanosvg INTERFACE)
  target_include_directories(orvanta_nanosvg SYSTEM INTERFACE "${_orvanta_nanosvg}/include")
endif()

# After each link of a Windows program over Qt: the DLLs and plugins it loads, put beside it.
function(orvanta_deploy_windows_dlls target)
  string(REPLACE ";" "|" prefixes "${CMAKE_PREFIX_PATH}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM_DIR=$<TARGET_FILE_DIR:${target}>
            -DPREFIXES=${prefixes} -DCOMPILER=${CMAKE_CXX_COMPILER}
            -P ${PROJECT_SOURCE_DIR}/cmake/deploy_windows_program.cmake
    VERBATIM)
endfunction()

include(OrvantaWarnings)
