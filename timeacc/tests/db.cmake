# The time accounting against real databases: event procedures, the per-day path and its
# faults, the month norm from the calendar, the parity of the month path on a seeded month, and
# the bar through a month of a few thousand employees.
korv_add_test(tst_timeacc_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_db.cpp LIBS korv_timeacc_windows korv_personnel_engine
              korv_dbtest GUI TIMEOUT 600)
target_compile_definitions(tst_timeacc_db PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_timeacc_db korv_template_Template_Tabel)
