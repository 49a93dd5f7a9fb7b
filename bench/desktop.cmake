# The views' list model at 10,000 rows and one row's change at any length,
# beside a reset of the whole list.
vantrel_bench(bench_listmodel QUICK SOURCES ListModelBench.cpp LIBS Vantrel::Desktop)
# The application's start: process start to the main window's first frame
# with 1,000 saved scrambles, through a program that starts it as
# vantrel-sql-veilwork does and says when the first frame is drawn.
add_executable(bench_appstart_probe AppStartProbe.cpp "${PROJECT_SOURCE_DIR}/app/Program.cpp")
target_include_directories(bench_appstart_probe PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(bench_appstart_probe PRIVATE VANTREL_PROGRAM_WITHOUT_MAIN VANTREL_VERSION="${PROJECT_VERSION}")
target_link_libraries(bench_appstart_probe PRIVATE Vantrel::App)
vantrel_warnings(bench_appstart_probe)
vantrel_pch(bench_appstart_probe QUICK)
vantrel_bench(bench_appstart QUICK SOURCES AppStartBench.cpp LIBS Vantrel::App)
add_dependencies(bench_appstart bench_appstart_probe)
