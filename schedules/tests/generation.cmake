# Schedule generation and the day-row arithmetic (no database).
korv_add_test(tst_sched_generation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sched_generation.cpp LIBS korv_schedules_engine)
