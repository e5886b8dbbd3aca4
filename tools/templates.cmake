# Template workbooks of the reports. Each is kept as a readable description (Template_X.tpl,
# format in common/WorkbookScript.h) and written to Template_X.xlsx at build time by
# korv_xlsxtemplate, into KORV_TEMPLATE_DIR: the folder of the Korvantis executable, where the
# reports look for them. A report's folder registers its template with
#   korv_add_template(${CMAKE_CURRENT_SOURCE_DIR}/templates/Template_Tabel.tpl)
add_executable(korv_xlsxtemplate ${CMAKE_CURRENT_LIST_DIR}/xlsxtemplate/main.cpp)
target_link_libraries(korv_xlsxtemplate PRIVATE korv_common)

set(KORV_TEMPLATE_DIR "${CMAKE_BINARY_DIR}/core" CACHE PATH "Where the report templates are written (beside Korvantis)")
add_custom_target(korv_templates ALL)

function(korv_add_template description)
  get_filename_component(name ${description} NAME_WE)
  set(out ${KORV_TEMPLATE_DIR}/${name}.xlsx)
  add_custom_command(OUTPUT ${out}
    COMMAND korv_xlsxtemplate ${description} ${out}
    DEPENDS korv_xlsxtemplate ${description}
    COMMENT "Template ${name}.xlsx"
    VERBATIM)
  add_custom_target(korv_template_${name} DEPENDS ${out})
  add_dependencies(korv_templates korv_template_${name})
endfunction()
