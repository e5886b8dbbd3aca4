# The shared data module's card, history, brigade and group lookups and the datasets it keeps.
korv_add_test(tst_office_datasets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_office_datasets.cpp
  LIBS korv_core_windows korv_dbtest GUI)
# Every dataset of the shared data module is run by some program, but those it keeps on purpose
# (a scan of the sources).
korv_add_test(core_DatasetsRun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DatasetsRun.cpp)
target_compile_definitions(core_DatasetsRun PRIVATE KORV_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
target_include_directories(core_DatasetsRun PRIVATE ${PROJECT_SOURCE_DIR})
