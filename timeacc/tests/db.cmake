# The time accounting against real databases: event procedures, the per-day path and its
# faults, the month norm from the calendar, the parity of the month path on a seeded month, and
# the bar through a month of a few thousand employees.
korv_add_test(tst_timeacc_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timeacc_db.cpp LIBS korv_timeacc_windows korv_personnel_engine
              korv_dbtest GUI TIMEOUT 600)
