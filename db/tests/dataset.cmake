# The dataset model; the view test drives it through a real table view (offscreen).
korv_add_test(tst_dataset SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dataset.cpp LIBS korv_db Qt6::Widgets GUI)
