# The date fields' typing offscreen: date edits, masked fields and the grid's date editor.
korv_add_test(common_WholeDates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_WholeDates.cpp LIBS korv_common_widgets GUI)
# The message helper's boxes as they are shown, and its script.
korv_add_test(common_Messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Messages.cpp LIBS korv_common_widgets GUI)
