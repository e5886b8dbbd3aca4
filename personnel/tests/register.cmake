korv_add_test(tst_personnel_register SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_register.cpp
              ${CMAKE_CURRENT_LIST_DIR}/PersonnelFixture.h LIBS korv_personnel_windows korv_dbtest GUI)
target_compile_definitions(tst_personnel_register PRIVATE KORV_TEMPLATE_DIR="${KORV_TEMPLATE_DIR}")
add_dependencies(tst_personnel_register korv_template_Template_State)
