# The attendance timesheet's workbooks on a sample month, read back with openpyxl.
korv_add_test(tst_timeacc_tabel1book SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_tabel1book.cpp LIBS korv_timeacc_windows korv_personnel_engine korv_dbtest GUI TIMEOUT 600)
target_compile_definitions(tst_timeacc_tabel1book PRIVATE KORV_DUMP_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tabel1_book_dump.py"
  KORV_TEMPLATE="${KORV_TEMPLATE_DIR}/Template_Tabel.xlsx")
add_dependencies(tst_timeacc_tabel1book korv_template_Template_Tabel)
