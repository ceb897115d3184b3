# The pinned whisper.cpp, built once by scripts/build-whisper.sh (setup runs it)
# into a cache folder outside the build tree. This file makes its static
# libraries (whisper and its own ggml) an imported target, velmora::whisper,
# linked only into the recognizer module (src/WhisperEngine), whose symbols
# stay local: its ggml never meets the copy inside the local-model module.

set(VELMORA_WHISPER_ROOT "" CACHE PATH "Folder of the whisper.cpp build made by scripts/build-whisper.sh")
if(NOT VELMORA_WHISPER_ROOT)
  set(_pointer ${CMAKE_SOURCE_DIR}/third_party/whisper.cpp/.root)
  if(EXISTS ${_pointer})
    file(STRINGS ${_pointer} _root LIMIT_COUNT 1)
    set(VELMORA_WHISPER_ROOT ${_root})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pointer})
endif()
if(NOT VELMORA_WHISPER_ROOT OR NOT EXISTS ${VELMORA_WHISPER_ROOT}/.complete)
  message(FATAL_ERROR "whisper.cpp is not built yet: run ./scripts/setup.sh (or ./scripts/build-whisper.sh)")
endif()

set(VELMORA_WHISPER_SOURCE ${VELMORA_WHISPER_ROOT}/src)
set(_build ${VELMORA_WHISPER_ROOT}/build)
# whisper-cli of the same build, for the speech benchmark (build-whisper.sh --bench).
set(VELMORA_WHISPER_CLI ${_build}/bin/whisper-cli)

find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Threads REQUIRED)

add_library(velmora_whisper INTERFACE)
add_library(velmora::whisper ALIAS velmora_whisper)
target_link_libraries(velmora_whisper INTERFACE
    ${_build}/src/libwhisper.a
    ${_build}/ggml/src/libggml.a
    ${_build}/ggml/src/libggml-cpu.a
    ${_build}/ggml/src/libggml-base.a
    OpenMP::OpenMP_CXX Threads::Threads ${CMAKE_DL_LIBS})
# Only the module's source sees whisper's headers.
set(VELMORA_WHISPER_INCLUDES ${VELMORA_WHISPER_SOURCE}/include ${VELMORA_WHISPER_SOURCE}/ggml/include)
