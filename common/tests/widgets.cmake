# The date fields' typing offscreen: date edits, masked fields and the grid's date editor.
korv_add_test(common_WholeDates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WholeDates.cpp LIBS korv_common_widgets GUI)
