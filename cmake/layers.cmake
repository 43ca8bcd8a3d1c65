# The core and platform layers stay free of Qt: configuration stops when one of them, or
# anything it links, brings in a Qt target.
function(zorvat_collect_links target out)
  set(seen ${${out}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(NOT lib OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib})
      zorvat_collect_links(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zorvat_check_no_qt target)
  set(links "")
  zorvat_collect_links(${target} links)
  foreach(lib IN LISTS links)
    if(lib MATCHES "Qt[0-9]*::|^Qt[0-9]|libQt")
      message(FATAL_ERROR "${target} must not link Qt, but it links ${lib}")
    endif()
  endforeach()
endfunction()

# A folder that shows only some of src/: symbolic links to the folders named, each under its
# own path (`core/store` shows as `core/store`). A target whose only view of the sources is
# such a folder cannot include a header of a layer it was not given: the build stops there.
function(zorvat_include_view view)
  cmake_parse_arguments(V "" "" "FOLDERS;FILES" ${ARGN})
  foreach(entry IN LISTS V_FOLDERS V_FILES)
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${view}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# One module of the engine: its own static library, which sees its own headers, those of the
# modules it names (and of theirs), the engine's shared headers and the platform's, and
# nothing else.
function(zorvat_core_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS" ${ARGN})
  set(visible ${name})
  foreach(dep IN LISTS M_DEPENDS)
    get_property(seen GLOBAL PROPERTY ZORVAT_CORE_SEES_${dep})
    list(APPEND visible ${seen})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY ZORVAT_CORE_SEES_${name} ${visible})
  list(TRANSFORM visible PREPEND core/ OUTPUT_VARIABLE folders)
  set(view ${CMAKE_BINARY_DIR}/include-views/core-${name})
  zorvat_include_view(${view} FOLDERS ${folders} platform FILES core/error.h core/text.h)

  add_library(zorvat_core_${name} STATIC ${M_SOURCES})
  target_include_directories(zorvat_core_${name} PRIVATE ${view})
  list(TRANSFORM M_DEPENDS PREPEND zorvat_core_ OUTPUT_VARIABLE deps)
  target_link_libraries(zorvat_core_${name} PUBLIC zorvat_platform ${deps} PRIVATE zorvat_warnings)
endfunction()
