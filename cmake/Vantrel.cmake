# Helpers shared by every area of the tree.
#
# vantrel_library(<target> ALIAS <Vantrel::Name> SOURCES <files...>
#                 [PUBLIC <deps...>] [PRIVATE <deps...>])
#   A static library of the listed files, with the project root on the include
#   path so that headers are included as "Area/Sub/File.h". PUBLIC lists what
#   the library's own headers need; everything else is PRIVATE.
# vantrel_test(<target> SOURCES <files...> LIBS <deps...>)
#   A GoogleTest executable registered with CTest case by case; the macro
#   VANTREL_SOURCE_DIR names the top of the source tree.
# vantrel_bench(<target> SOURCES <files...> LIBS <deps...>)
#   A Google Benchmark program.
# vantrel_fuzz(<name> SOURCES <files...> LIBS <deps...>)
#   A libFuzzer program fuzz_<name> (only with VANTREL_FUZZ); its seed inputs
#   lie in fuzz/corpus/<name>/. tools/fuzz builds and runs them all.
#
# Options:
#   VANTREL_WERROR    warnings are errors (on by default: the tree builds clean)
#   VANTREL_SANITIZE  a list of sanitizers for every target, e.g. "address;undefined"
#   VANTREL_FUZZ      build the libFuzzer targets (needs clang)

option(VANTREL_WERROR "Treat compiler warnings as errors" ON)
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
option(VANTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)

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

function(vantrel_library target)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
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
endfunction()

function(vantrel_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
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
endfunction()

function(vantrel_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  vantrel_warnings(${target})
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
