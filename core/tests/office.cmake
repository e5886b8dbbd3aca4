# The office program's start-up, shared data module, main-window routines and shared dialogs.
korv_version_stamp(KORV_TEST_STAMP 5 0 0 1)
korv_add_test(tst_office_routines SOURCES tst_office_routines.cpp ${KORV_TEST_STAMP} LIBS korv_core_windows)
korv_add_test(tst_office_dialogs SOURCES tst_office_dialogs.cpp LIBS korv_core_windows GUI SMALL_DISK)
target_compile_definitions(tst_office_dialogs PRIVATE KORV_HELP_DIR="${PROJECT_SOURCE_DIR}/core/help")
korv_add_test(tst_office_hook SOURCES tst_office_hook.cpp LIBS korv_core_windows GUI)
if(TARGET korv_dbtest)
  korv_add_test(tst_office_expired SOURCES tst_office_expired.cpp OfficeTestDb.h LIBS korv_core_windows korv_dbtest)
  korv_add_test(tst_office_startup SOURCES tst_office_startup.cpp OfficeTestDb.h ${KORV_TEST_STAMP}
    LIBS korv_core_windows korv_dbtest GUI)
  korv_add_test(tst_office_maindm WRITE_CHECK SOURCES tst_office_maindm.cpp OfficeTestDb.h LIBS korv_core_windows korv_dbtest GUI)
endif()
korv_add_test(tst_office_single SOURCES tst_office_single.cpp LIBS korv_common korv_dbtest)
target_compile_definitions(tst_office_single PRIVATE KORVANTIS_EXE="$<TARGET_FILE:Korvantis>")
add_dependencies(tst_office_single Korvantis)
# The main window is built into the program; its test compiles it in.
korv_add_test(tst_office_main SOURCES tst_office_main.cpp ${PROJECT_SOURCE_DIR}/core/TFMain.cpp
  ${PROJECT_SOURCE_DIR}/core/TFMain.h LIBS korv_core_windows korv_dbtest $<TARGET_NAME_IF_EXISTS:korv_personnel_windows> GUI)
