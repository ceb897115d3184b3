# A folder with views is one static library and one QML module, URI
# Velmora.<Folder>. Its CMakeLists.txt is one call:
#
#   velmora_qml_module(VelmoraChatScreen URI Velmora.ChatScreen DEPS VelmoraTheme ...)
#
# C++ files (view models marked QML_ELEMENT) and QML files are collected from the
# folder; a QML file starting with "pragma Singleton" is registered as a
# singleton; images and fonts under assets/ become resources of the module.
# Files under gallery/ form a second module, URI Velmora.<Folder>.Gallery, that
# only velmora-gallery links: every gallery/<Name>Page.qml is a page of the
# gallery, in a section named after the folder.
#
# Executables load the modules through the object library VelmoraQml (made by
# velmora_qml_finish once every folder is known), which imports their static
# plugins; tests get it through velmora_qml_test_support.
#
# A folder whose views exist for the gallery alone (design previews, mockups,
# sample data) says GALLERY_ONLY: its module is imported with the gallery
# pages instead of by VelmoraQml, and velmora_qml_finish fails the configure
# when the application's link line reaches it.

set(VELMORA_QML_OUTPUT ${CMAKE_BINARY_DIR}/qml)

# QML files of a folder, relative to the current source folder (qmldir entries
# are written relative to it).
function(_velmora_qml_files out dir)
  file(GLOB_RECURSE _qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${dir}/*.qml ${dir}/*.js)
  foreach(_file ${_qml})
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${_file} _singleton REGEX "^pragma Singleton")
    if(_singleton)
      set_source_files_properties(${_file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  set(${out} ${_qml} PARENT_SCOPE)
endfunction()

function(velmora_qml_module name)
  cmake_parse_arguments(ARG "GALLERY_ONLY" "URI" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_URI)
    message(FATAL_ERROR "velmora_qml_module(${name}): URI Velmora.<Folder> is required")
  endif()
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  list(FILTER _srcs EXCLUDE REGEX "/gallery/")
  _velmora_qml_files(_qml ${_dir})
  list(FILTER _qml EXCLUDE REGEX "^gallery/")
  file(GLOB_RECURSE _assets CONFIGURE_DEPENDS RELATIVE ${_dir} ${_dir}/assets/*)

  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  target_link_libraries(${name} PUBLIC Qt6::Qml Qt6::Quick ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})

  string(REPLACE "." "/" _path ${ARG_URI})
  string(REPLACE "." "_" _class ${ARG_URI})
  qt_add_qml_module(${name}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${VELMORA_QML_OUTPUT}/${_path}
    CLASS_NAME ${_class}Plugin
    QML_FILES ${_qml}
    RESOURCES ${_assets}
    )
  target_compile_options(${name}plugin PRIVATE ${VELMORA_WARNINGS})
  velmora_unity(${name})
  if(ARG_GALLERY_ONLY)
    set_target_properties(${name} ${name}plugin PROPERTIES VELMORA_GALLERY_ONLY ON)
    set_property(GLOBAL APPEND PROPERTY VELMORA_GALLERY_PLUGINS "${name}plugin:${_class}Plugin")
  else()
    set_property(GLOBAL APPEND PROPERTY VELMORA_QML_PLUGINS "${name}plugin:${_class}Plugin")
  endif()

  if(EXISTS ${_dir}/gallery)
    _velmora_qml_gallery(${name} ${ARG_URI})
  endif()
endfunction()

# The gallery pages of a folder: a module of their own, linked only by the gallery.
function(_velmora_qml_gallery name uri)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/gallery)
  set(_target ${name}Gallery)
  file(GLOB _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  _velmora_qml_files(_qml ${_dir})
  foreach(_file ${_qml})
    get_filename_component(_base ${_file} NAME)
    set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_base})
  endforeach()

  string(REPLACE "." "/" _path ${uri}.Gallery)
  string(REPLACE "." "_" _class ${uri}.Gallery)
  qt_add_qml_module(${_target}
    URI ${uri}.Gallery
    VERSION 1.0
    STATIC
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${VELMORA_QML_OUTPUT}/${_path}
    CLASS_NAME ${_class}Plugin
    QML_FILES ${_qml}
    SOURCES ${_srcs}
    NO_PLUGIN_OPTIONAL)
  target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR}/src PRIVATE ${_dir})
  target_compile_options(${_target} PRIVATE ${VELMORA_WARNINGS})
  target_compile_options(${_target}plugin PRIVATE ${VELMORA_WARNINGS})
  target_compile_definitions(${_target} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  target_link_libraries(${_target} PUBLIC ${name})
  set_target_properties(${_target} ${_target}plugin PROPERTIES VELMORA_GALLERY_ONLY ON)
  velmora_unity(${_target})
  set_property(GLOBAL APPEND PROPERTY VELMORA_GALLERY_PLUGINS "${_target}plugin:${_class}Plugin")

  string(REGEX REPLACE ".*\\." "" _section ${uri})
  foreach(_file ${_qml})
    get_filename_component(_base ${_file} NAME_WE)
    if(_base MATCHES "Page$")
      string(REGEX REPLACE "Page$" "" _title ${_base})
      set_property(GLOBAL APPEND PROPERTY VELMORA_GALLERY_PAGES
                   "${_section}|${_title}|qrc:/qt/qml/${_path}/${_base}.qml")
    endif()
  endforeach()
endfunction()

# The modules' types are registered by the libraries themselves when a module
# is first imported (their plugins are optional): the application keeps a
# reference to each registration function so that the linker keeps it, and
# registers no static plugins. Every static plugin registered is parsed again
# whenever Qt looks one up (each QML import, each accessibility interface, the
# SQL driver), and the launch made thousands of such lookups.
function(_velmora_qml_registrations decl_out refs_out plugins)
  set(_decl "")
  set(_refs "")
  foreach(_entry ${plugins})
    string(REPLACE ":" ";" _parts ${_entry})
    list(GET _parts 1 _class)
    string(REGEX REPLACE "Plugin$" "" _uri_id ${_class})
    string(APPEND _decl "void qml_register_types_${_uri_id}();\n")
    string(APPEND _refs "    &qml_register_types_${_uri_id},\n")
  endforeach()
  set(${decl_out} "${_decl}" PARENT_SCOPE)
  set(${refs_out} "${_refs}" PARENT_SCOPE)
endfunction()

function(_velmora_qml_imports decl_out calls_out plugins)
  set(_decl "")
  set(_calls "")
  foreach(_entry ${plugins})
    string(REPLACE ":" ";" _parts ${_entry})
    list(GET _parts 1 _class)
    string(APPEND _decl "extern const QStaticPlugin qt_static_plugin_${_class}();\n")
    string(APPEND _calls "    qRegisterStaticPluginFunction(qt_static_plugin_${_class}());\n")
  endforeach()
  set(${decl_out} "${_decl}" PARENT_SCOPE)
  set(${calls_out} "${_calls}" PARENT_SCOPE)
endfunction()

function(_velmora_qml_plugin_targets out plugins)
  set(_targets "")
  foreach(_entry ${plugins})
    string(REPLACE ":" ";" _parts ${_entry})
    list(GET _parts 0 _target)
    list(APPEND _targets ${_target})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Called once at the end of src/: the object libraries that import every QML
# module (VelmoraQml) and every gallery module with the list of pages
# (VelmoraGalleryPages). Objects, so that the static registrations are linked.
function(velmora_qml_finish)
  set(_gen ${CMAKE_BINARY_DIR}/generated)
  get_property(_plugins GLOBAL PROPERTY VELMORA_QML_PLUGINS)
  _velmora_qml_registrations(_decl _refs "${_plugins}")
  file(CONFIGURE OUTPUT ${_gen}/VelmoraQmlModules.cpp CONTENT
"// Generated by cmake/VelmoraQml.cmake: links every QML module of src/, whose
// types register themselves when the module is first imported.
@_decl@
namespace {
using Registration = void (*)();
[[maybe_unused]] volatile Registration registrations[] = {
@_refs@};
} // namespace
" @ONLY)
  add_library(VelmoraQml OBJECT ${_gen}/VelmoraQmlModules.cpp)
  # The modules' backing libraries: their plugin targets without "plugin".
  _velmora_qml_plugin_targets(_targets "${_plugins}")
  list(TRANSFORM _targets REPLACE "plugin$" "")
  target_link_libraries(VelmoraQml PUBLIC Qt6::Core ${_targets})

  get_property(_gplugins GLOBAL PROPERTY VELMORA_GALLERY_PLUGINS)
  get_property(_pages GLOBAL PROPERTY VELMORA_GALLERY_PAGES)
  _velmora_qml_imports(_gdecl _gcalls "${_gplugins}")
  list(SORT _pages)
  set(_rows "")
  foreach(_page ${_pages})
    string(REPLACE "|" ";" _cols ${_page})
    list(GET _cols 0 _section)
    list(GET _cols 1 _title)
    list(GET _cols 2 _url)
    string(APPEND _rows "    {\"${_section}\", \"${_title}\", \"${_url}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${_gen}/VelmoraGalleryPages.cpp CONTENT
"// Generated by cmake/VelmoraQml.cmake: the gallery modules and their pages.
#include <QtPlugin>
#include <vector>

#include \"GalleryPageList.h\"

@_gdecl@
namespace {
struct ImportModules {
    ImportModules()
    {
@_gcalls@    }
} importModules;
} // namespace

const std::vector<velmora::gallery::PageEntry> &velmora::gallery::pageEntries()
{
    static const std::vector<PageEntry> entries = {
@_rows@    };
    return entries;
}
" @ONLY)
  add_library(VelmoraGalleryPages OBJECT ${_gen}/VelmoraGalleryPages.cpp)
  target_include_directories(VelmoraGalleryPages PUBLIC ${CMAKE_SOURCE_DIR}/src/gallery)
  _velmora_qml_plugin_targets(_gtargets "${_gplugins}")
  target_link_libraries(VelmoraGalleryPages PUBLIC Qt6::Core ${_gtargets})
  set_target_properties(VelmoraGalleryPages PROPERTIES VELMORA_GALLERY_ONLY ON)

  if(TARGET velmora)
    velmora_check_no_gallery_code(velmora)
  endif()
endfunction()

# Fails the configure when target links, directly or through any library it
# links, a target marked VELMORA_GALLERY_ONLY: the gallery's pages, sample data
# and preview support never reach the shipped application.
function(velmora_check_no_gallery_code target)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _current)
    if(_current IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_current})
    get_target_property(_imported ${_current} IMPORTED)
    if(_imported)
      continue()
    endif()
    get_target_property(_gallery ${_current} VELMORA_GALLERY_ONLY)
    if(_gallery)
      message(FATAL_ERROR "${target} links ${_current}, which is gallery code (design previews and sample "
                          "data are linked by velmora-gallery and the tests only)")
    endif()
    foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_libraries ${_current} ${_property})
      if(NOT _libraries)
        continue()
      endif()
      foreach(_library ${_libraries})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _library "${_library}")
        if(TARGET ${_library})
          list(APPEND _todo ${_library})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
