# The help pages of both programs, read as files beside the sources that show their texts.
korv_add_test(tst_help_pages SOURCES tst_help_pages.cpp LIBS Qt6::Core)
target_compile_definitions(tst_help_pages PRIVATE KORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
