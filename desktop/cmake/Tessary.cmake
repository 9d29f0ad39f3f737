# Shared build rules: every library and test suite goes through these two functions, so warnings,
# include roots and test registration stay the same everywhere.

set(TESSARY_SRC_ROOT "${CMAKE_SOURCE_DIR}/src")
set(TESSARY_TESTS_ROOT "${CMAKE_SOURCE_DIR}/tests")

function(tessary_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# tessary_library(<name> SOURCES ... [PUBLIC_LINK ...] [PRIVATE_LINK ...])
# Includes are rooted at desktop/src, so every include names its layer.
function(tessary_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${TESSARY_SRC_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  tessary_warnings(${name})
endfunction()

# tessary_test(<name> SOURCES ... LINK ... [LABELS ...])
# One executable per library; each test case is registered with CTest on its own.
function(tessary_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${TESSARY_SRC_ROOT}" "${TESSARY_TESTS_ROOT}")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  tessary_warnings(${name})
  # Every test file parses GoogleTest, GoogleMock and Qt Core; parsing them once per suite instead
  # of once per file keeps the three CI builds of the suite within their time.
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <QString> <QObject> <QByteArray> <QList> <QVariant>
    <functional> <memory> <optional> <string> <vector>)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

include(GoogleTest)
