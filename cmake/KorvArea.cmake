# korv_area(<area> [WINDOWS <base names...>] [EXCLUDE <regex>] [ENGINE_LIBS <targets...>]
#           [WINDOWS_LIBS <targets...>])
# Builds the two libraries of an office area folder from the sources found there:
#   korv_<area>_engine   computations, loaders and writers: QtCore, db and common only;
#   korv_<area>_windows  the windows, linked to the engine;
#   korv_<area>          both (an alias of the windows library).
# A source belongs to the windows when its name starts with "TF", when it is Windows.* or a
# .ui form, or when its base name is listed after WINDOWS; every other source is the engine's.
# So a new window named TF*.h/.cpp or a new engine file lands in its library with no edit here.
# The engine sees cmake/engine-guard ahead of Qt's headers: a widget or GUI header included
# there, directly or through one of ours, fails to compile instead of linking in by accident.
# korv_<area>_engine_link links every object of the engine without the windows, so an engine
# that calls into a windows library (a message box, a dialog) fails to link.
function(korv_area area)
  cmake_parse_arguments(A "" "EXCLUDE" "WINDOWS;ENGINE_LIBS;WINDOWS_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  if(A_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  set(engine)
  set(windows)
  foreach(f ${sources})
    get_filename_component(name ${f} NAME)
    get_filename_component(base ${f} NAME_WE)
    if(name MATCHES "^(TF.*|Windows\\.(h|cpp)|.*\\.ui)$" OR base IN_LIST A_WINDOWS)
      list(APPEND windows ${f})
    else()
      list(APPEND engine ${f})
    endif()
  endforeach()

  add_library(korv_${area}_engine STATIC ${engine})
  target_include_directories(korv_${area}_engine PUBLIC ${PROJECT_SOURCE_DIR}
                             PRIVATE ${PROJECT_SOURCE_DIR}/cmake/engine-guard)
  target_link_libraries(korv_${area}_engine PUBLIC ${A_ENGINE_LIBS} Qt6::Core)

  add_executable(korv_${area}_engine_link ${PROJECT_SOURCE_DIR}/cmake/engine-link/main.cpp)
  target_link_libraries(korv_${area}_engine_link PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,korv_${area}_engine>")

  add_library(korv_${area}_windows STATIC ${windows})
  target_include_directories(korv_${area}_windows PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(korv_${area}_windows PUBLIC korv_${area}_engine ${A_WINDOWS_LIBS})
  add_library(korv_${area} ALIAS korv_${area}_windows)
endfunction()
