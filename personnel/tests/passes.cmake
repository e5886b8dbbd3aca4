korv_add_test(tst_personnel_passes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_passes.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tst_cardhist.cpp
              ${CMAKE_CURRENT_LIST_DIR}/PersonnelFixture.h LIBS korv_personnel_windows korv_dbtest GUI)
