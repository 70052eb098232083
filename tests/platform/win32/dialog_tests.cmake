# The configuration dialog under Wine: a test program that runs dialog 2003
# of orvae.scr with the dialog's own procedure, and the saver's /c and
# no-argument modes driven from outside. Included from CMakeLists.txt here,
# after the shared fixture is declared.

# GoogleTest from Debian's sources, built with the saver's toolchain.
find_path(ORVAE_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT ORVAE_GOOGLETEST_SOURCE)
  message(FATAL_ERROR "GoogleTest's sources are needed for the Wine dialog tests (Debian: googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVAE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(orvae_dialog_test dialog_harness.cpp dialog_procedure_test.cpp dialog_template_test.cpp
                                 picture_scale_test.cpp dialog_dpi_change_test.cpp)
target_include_directories(orvae_dialog_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(orvae_dialog_test PRIVATE orvae_win32 gtest user32 gdi32 advapi32)
# The tests read the template and the cursor from the saver itself.
add_dependencies(orvae_dialog_test orvae)

# Reads the dialog of a running saver from another process.
add_executable(dialog_probe dialog_probe.cpp)
target_link_libraries(dialog_probe PRIVATE orvae_wine_test_support user32 comctl32)

orvae_wine_test(dialog_procedure dialog_procedure.sh 300)
orvae_wine_test(dialog_config_mode dialog_config_mode.sh 120)
orvae_wine_test(dialog_dpi dialog_dpi.sh 240)
orvae_wine_test(dialog_dpi_change dialog_dpi_change.sh 240)
