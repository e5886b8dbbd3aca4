# Dated brigade memberships: overlap and the changes that keep them apart.
korv_add_test(tst_memberships SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memberships.cpp LIBS korv_core_engine)
