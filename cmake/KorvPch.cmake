# Precompiled Qt headers shared by every target of the build: parsing Qt's headers is most of
# what compiling a source of ours costs. Two headers: QtCore alone for common/, db/, the tools
# and the benchmarks (which must not see a widget header), QtWidgets for the rest. Each target
# reuses the one that matches the Qt modules it links, so the header is compiled twice per build.
# The compiler takes a precompiled header only where every macro defined when it was made is
# defined alike: so these link the fewest Qt modules, which every user links too.
add_library(korv_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_stub.cpp)
target_link_libraries(korv_pch_core PRIVATE Qt6::Core)
target_precompile_headers(korv_pch_core PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/korv_pch_core.h)

add_library(korv_pch_gui STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_stub.cpp)
target_link_libraries(korv_pch_gui PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core)
target_precompile_headers(korv_pch_gui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/korv_pch_gui.h)

# korv_use_pch(<dir>): every C++ library and executable defined in <dir> and below reuses
# the matching precompiled header.
function(korv_use_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR t MATCHES "^korv_pch_")
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    # A target that links a library with windows (or Qt Widgets itself) takes the widgets header;
    # the engines (korv_<area>_engine) and everything below them take the QtCore one.
    get_target_property(links ${t} LINK_LIBRARIES)
    if(links MATCHES "Widgets|korv_[a-z]+_(windows|widgets)|korv_terminal|korv_(core|personnel|schedules|timeacc|reports)(;|$)")
      target_precompile_headers(${t} REUSE_FROM korv_pch_gui)
    else()
      target_precompile_headers(${t} REUSE_FROM korv_pch_core)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    korv_use_pch(${d})
  endforeach()
endfunction()
