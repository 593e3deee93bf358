# Run by ctest as the test "postgres_half": every data test runs on SQLite and,
# when HETONG_TEST_PG names a server (host:port), on PostgreSQL too. Without
# the server the PostgreSQL half of the suite does not run; this test then
# shows as skipped in ctest's summary, and under CI=true it fails.
if(NOT "$ENV{HETONG_TEST_PG}" STREQUAL "")
    message(STATUS "PostgreSQL half runs against $ENV{HETONG_TEST_PG}")
    return()
endif()
string(TOLOWER "$ENV{CI}" _ci)
if(_ci STREQUAL "true" OR _ci STREQUAL "1")
    message(FATAL_ERROR "HETONG_TEST_PG is not set and CI=true: the PostgreSQL half "
                        "of the data tests would not run. ./dev test starts a "
                        "private server and sets the variable.")
endif()
message("\n"
    "********************************************************************\n"
    "*  HETONG_TEST_PG is not set: the PostgreSQL half of the data      *\n"
    "*  tests was NOT RUN. ./dev test starts a private server for it.   *\n"
    "********************************************************************")
