korv_add_test(tst_personnel_history SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_history.cpp
              ${CMAKE_CURRENT_LIST_DIR}/PersonnelFixture.h LIBS korv_personnel_windows korv_dbtest GUI)
