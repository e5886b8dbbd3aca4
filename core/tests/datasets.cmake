# The shared data module's card, history, brigade and group lookups and its employee statements.
korv_add_test(tst_office_datasets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_datasets.cpp
  LIBS korv_core_windows korv_dbtest GUI)
