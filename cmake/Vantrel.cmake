# Helpers shared by every area of the tree.
#
# vantrel_library(<target> ALIAS <Vantrel::Name> [QUICK] SOURCES <files...>
#                 [PUBLIC <deps...>] [PRIVATE <deps...>])
#   A static library of the listed files, with the project root on the include
#   path so that headers are included as "Area/Sub/File.h". PUBLIC lists what
#   the library's own headers need; everything else is PRIVATE. QUICK: it
#   stands on Qt Quick (its precompiled headers hold Qt Quick's too).
# vantrel_test(<target> [QUICK] SOURCES <files...> LIBS <deps...>)
#   A GoogleTest executable registered with CTest case by case; the macro
#   VANTREL_SOURCE_DIR names the top of the source tree.
# vantrel_bench(<target> [QUICK] SOURCES <files...> LIBS <deps...>)
#   A Google Benchmark program.
# vantrel_pch(<target> CORE|QUICK [GTEST])
#   Precompiled headers for a target made without the functions above; GTEST
#   for a program that links GoogleTest.
# vantrel_fuzz(<name> SOURCES <files...> LIBS <deps...>)
#   A libFuzzer program fuzz_<name> (only with VANTREL_FUZZ); its seed inputs
#   lie in fuzz/corpus/<name>/. tools/fuzz builds and runs them all.
#
# Options:
#   VANTREL_WERROR    warnings are errors (on by default: the tree builds clean)
#   VANTREL_SANITIZE  a list of sanitizers for every target, e.g. "address;undefined"
#   VANTREL_FUZZ      build the libFuzzer targets (needs clang)
#   VANTREL_PCH       precompiled headers (on by default; off shows a source
#                     that leans on them for an include of its own)
#   VANTREL_UNITY     compile each target's sources in batches of 16, one
#                     translation unit a batch (on by default: the headers are
#                     read once a batch, which halves a clean build; off
#                     recompiles only the file changed, for a quick edit loop)

option(VANTREL_WERROR "Treat compiler warnings as errors" ON)
option(VANTREL_PCH "Precompile the headers most sources include" ON)
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
option(VANTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(VANTREL_UNITY "Compile each target's sources in batches, one translation unit a batch" ON)

# A batch shares one translation unit: names in a source's anonymous namespace
# must not clash with those of another source of the same target.
set(CMAKE_UNITY_BUILD ${VANTREL_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# Every source is compiled for threads (-pthread, which some libraries' flags
# bring anyway): it defines a macro, and precompiled headers serve only
# sources compiled under the same macros.
add_compile_options(-pthread)

if(VANTREL_SANITIZE)
  list(JOIN VANTREL_SANITIZE "," _vantrel_sanitizers)
  add_compile_options(-fsanitize=${_vantrel_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vantrel_sanitizers})
endif()

if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(vantrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VANTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The headers most sources include, by kind of target: CORE for everything on
# QtCore, QUICK adds Qt Quick; test programs add GoogleTest. Qt's test headers
# stay out: what they declare depends on the Qt modules a target links.
set(_vantrel_pch_CORE
  <algorithm> <array> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <stop_token> <string> <utility> <vector>
  <QByteArray> <QDir> <QFile> <QFuture> <QObject> <QString> <QStringList> <QStringView> <QVariant>
  <nlohmann/json.hpp>)
set(_vantrel_pch_QUICK ${_vantrel_pch_CORE}
  <QGuiApplication> <QQmlEngine> <QQuickItem> <QQuickWindow> <QtQmlIntegration>)
set(_vantrel_pch_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# With GCC each kind of precompiled header is built once, on a target of its
# own, and reused by every target of that kind: libraries, programs and test
# programs apart (a header built for -fPIC code does not serve -fPIE code, and
# GoogleTest's targets bring macros of their own). The compile flags of each
# kind are alike; should they ever differ, -Winvalid-pch (an error under
# -Werror) says so instead of quietly compiling without the header. Clang
# refuses a header built under other macros, so there each library builds its
# own and programs, mostly of one or two files, go without.
function(_vantrel_pch_donor donor type kind gtest)
  if(TARGET ${donor})
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/pch/${donor}.cpp")
  if(type STREQUAL "EXECUTABLE")
    file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
    add_executable(${donor} "${source}")
    if(gtest)
      target_link_libraries(${donor} PRIVATE GTest::gmock GTest::gtest)
      target_precompile_headers(${donor} PRIVATE ${_vantrel_pch_${kind}} ${_vantrel_pch_GTEST})
    else()
      target_precompile_headers(${donor} PRIVATE ${_vantrel_pch_${kind}})
    endif()
  else()
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled header's own translation unit.\n")
    add_library(${donor} STATIC "${source}")
    target_precompile_headers(${donor} PRIVATE ${_vantrel_pch_${kind}})
  endif()
  if(kind STREQUAL "QUICK")
    target_link_libraries(${donor} PRIVATE Qt6::Quick Qt6::Qml Qt6::Gui)
  endif()
  target_link_libraries(${donor} PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
  vantrel_warnings(${donor})
endfunction()

function(vantrel_pch target kind)
  cmake_parse_arguments(ARG "GTEST" "" "" ${ARGN})
  if(NOT VANTREL_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(NOT type STREQUAL "EXECUTABLE")
      set(donor vantrel_pch_${kind}_library)
    elseif(ARG_GTEST)
      set(donor vantrel_pch_${kind}_test)
    else()
      set(donor vantrel_pch_${kind}_program)
    endif()
    _vantrel_pch_donor(${donor} ${type} ${kind} "${ARG_GTEST}")
    target_precompile_headers(${target} REUSE_FROM ${donor})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  elseif(NOT type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE ${_vantrel_pch_${kind}})
  endif()
endfunction()

function(_vantrel_pch_kind target quick)
  if(quick)
    vantrel_pch(${target} QUICK ${ARGN})
  else()
    vantrel_pch(${target} CORE ${ARGN})
  endif()
endfunction()

function(vantrel_library target)
  cmake_parse_arguments(ARG "QUICK" "ALIAS" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "vantrel_library(${target}): no SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${target})
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  vantrel_warnings(${target})
  _vantrel_pch_kind(${target} ${ARG_QUICK})
endfunction()

function(vantrel_test target)
  cmake_parse_arguments(ARG "QUICK" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  vantrel_warnings(${target})
  # Test properties pass through a generated script that flattens lists, so
  # the environment holds one entry; tests find the source tree through a
  # compile definition instead.
  target_compile_definitions(${target} PRIVATE VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 600)
  _vantrel_pch_kind(${target} ${ARG_QUICK} GTEST)
endfunction()

function(vantrel_bench target)
  cmake_parse_arguments(ARG "QUICK" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  vantrel_warnings(${target})
  _vantrel_pch_kind(${target} ${ARG_QUICK})
endfunction()

function(vantrel_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VANTREL_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  vantrel_warnings(fuzz_${name})
endfunction()
