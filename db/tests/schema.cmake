# The schema scripts, the installer, korv-install, the sample-data generator and the fixture.
korv_add_test(tst_sqlscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sqlscript.cpp LIBS korv_db)
korv_add_test(tst_installer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_installer.cpp LIBS korv_dbtest)
korv_add_test(tst_sampledata SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sampledata.cpp LIBS korv_dbtest)
korv_add_test(tst_korv_install SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_korv_install.cpp LIBS korv_dbtest)
target_compile_definitions(tst_korv_install PRIVATE KORV_INSTALL_EXE="$<TARGET_FILE:korv-install>")
add_dependencies(tst_korv_install korv-install)
korv_add_test(tst_installer_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_installer_server.cpp LIBS korv_dbtest SERVER)
