# testing.cmake: whether the tests and the benchmarks are built (BUILD_TESTING). By default they
# are where their packages are installed, so that building and running Tarvolin takes only the
# build's own; make test asks for them.
find_package(GTest QUIET)
find_package(benchmark QUIET)
find_package(X11 QUIET)
if(GTest_FOUND AND benchmark_FOUND AND X11_Xtst_FOUND AND X11_XRes_FOUND)
  option(BUILD_TESTING "Build the tests and the benchmarks" ON)
else()
  option(BUILD_TESTING "Build the tests and the benchmarks" OFF)
  message(STATUS "No tests: their packages are missing (bash scripts/install-deps.sh test)")
endif()
# The unit tests alone need no display and of the tests' packages only GoogleTest: the Debian
# package's build runs them.
option(TARVOLIN_UNIT_TESTS_ONLY "Build only the unit tests, which need no display" OFF)
include(CTest)
