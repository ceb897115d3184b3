# One library per module folder. Sources are collected from the folder so that
# adding a file never means editing a list shared by everyone.
set(VELMORA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VELMORA_UNITY)
  # In a unity batch the .cpp files are included by the generated file, so GCC
  # takes their anonymous-namespace types for types declared in a header and
  # warns about coroutine frames that hold them. Only an artifact of batching.
  list(APPEND VELMORA_WARNINGS -Wno-subobject-linkage)
endif()

# Unity batches; a file that includes its own moc output must stay alone.
function(velmora_unity target)
  if(NOT VELMORA_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  get_target_property(_sources ${target} SOURCES)
  foreach(_src ${_sources})
    if(_src MATCHES "\\.cpp$" AND NOT IS_ABSOLUTE ${_src})
      get_filename_component(_src ${_src} ABSOLUTE)
    endif()
    if(_src MATCHES "/\\.rcc/qmlcache/.*_(qml|js|mjs)\\.cpp$")
      # A QML file compiled to C++: a few lines of its own in a namespace of
      # its own under the same Qt headers, which a batch parses once (alone,
      # they were a third of the whole build's compile time).
    elseif(_src MATCHES "\\.cpp$" AND (NOT EXISTS ${_src} OR _src MATCHES "^${CMAKE_BINARY_DIR}/"))
      # Other output of Qt's QML tooling: compiled on its own.
      set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    elseif(_src MATCHES "\\.cpp$")
      file(STRINGS ${_src} _moc REGEX "#include \".*\\.moc\"")
      if(_moc)
        set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

function(velmora_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  velmora_unity(${name})
endfunction()

# One test program per folder of tests/. Files named *_desktop_test.cpp go into
# a second program labelled "desktop" (needs X11, a D-Bus session, the keyring).
# QML: the programs load real QML (every module of src/ and QmlHarness).
# The tests' own code is assertions and fixtures around the optimised
# libraries: -O1 compiles it a quarter faster and runs it no slower to notice.
set(VELMORA_TEST_OPTIONS ${VELMORA_WARNINGS} $<$<CONFIG:RelWithDebInfo>:-O1>)

function(velmora_tests name)
  cmake_parse_arguments(ARG "QML" "" "DEPS" ${ARGN})
  if(ARG_QML)
    list(APPEND ARG_DEPS velmora_qml_test_support VelmoraQml)
  endif()
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _desk CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_desktop_test.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(_plain ${_all})
  if(_desk)
    list(REMOVE_ITEM _plain ${_desk})
  endif()
  if(_plain)
    add_executable(${name} ${_plain} ${_helpers})
    target_link_libraries(${name} PRIVATE velmora_test_support ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${VELMORA_TEST_OPTIONS})
    velmora_unity(${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(_desk)
    add_executable(${name}_desktop ${_desk} ${_helpers})
    target_link_libraries(${name}_desktop PRIVATE velmora_test_support ${ARG_DEPS})
    target_compile_options(${name}_desktop PRIVATE ${VELMORA_TEST_OPTIONS})
    velmora_unity(${name}_desktop)
    gtest_discover_tests(${name}_desktop DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS desktop)
  endif()
endfunction()

function(velmora_bench name)
  add_executable(bench_${name} ${ARGN})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark)
  target_compile_options(bench_${name} PRIVATE ${VELMORA_WARNINGS})
endfunction()

# A module the application loads the first time one of its features is used
# (see Foundation/OnDemandModule.h), so that the system libraries it links stay
# out of every start. Only its entry points are exported, and every symbol it
# uses must come from the libraries it names.
function(velmora_on_demand_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  include(GNUInstallDirs)
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${VELMORA_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,-z,defs -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/OnDemandModule.map)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/OnDemandModule.map)
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/velmora)
endfunction()
