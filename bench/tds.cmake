# TDS client throughput against the loopback TDS peer, side by side with a
# small FreeTDS db-lib program doing the same work (bench_freetds, built when
# FreeTDS's development files are installed: Debian's freetds-dev).
vantrel_bench(bench_tds
  SOURCES TdsBench.cpp
  LIBS Vantrel::Tds vantrel_tds_peer vantrel_test_fixtures Qt6::Core)

find_path(FREETDS_INCLUDE_DIR sybdb.h)
find_library(FREETDS_SYBDB_LIBRARY sybdb)
if(FREETDS_INCLUDE_DIR AND FREETDS_SYBDB_LIBRARY)
  add_executable(bench_freetds FreeTdsBench.cpp)
  target_include_directories(bench_freetds SYSTEM PRIVATE "${FREETDS_INCLUDE_DIR}")
  target_link_libraries(bench_freetds PRIVATE "${FREETDS_SYBDB_LIBRARY}")
  vantrel_warnings(bench_freetds)
  add_dependencies(bench_tds bench_freetds)
  target_compile_definitions(bench_tds PRIVATE VANTREL_FREETDS_BENCH="$<TARGET_FILE:bench_freetds>")
else()
  message(STATUS "FreeTDS development files not found: bench_tds runs without its FreeTDS side")
endif()
