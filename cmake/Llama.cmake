# The pinned llama.cpp, built once by scripts/build-llama.sh (setup runs it)
# into a cache folder outside the build tree. This file makes its static
# libraries an imported target, velmora::llama. They are linked into a shared
# module (src/LocalEngine), so they are built position-independent.
#
# Its headers bring their own copy of nlohmann/json, of another version than
# the one the rest of Velmora uses, so the include folders are not part of the
# target: only the source files that talk to llama.cpp get them (see
# velmora_llama_sources), and those files include no Velmora JSON header.

set(VELMORA_LLAMA_ROOT "" CACHE PATH "Folder of the llama.cpp build made by scripts/build-llama.sh")
if(NOT VELMORA_LLAMA_ROOT)
  set(_pointer ${CMAKE_SOURCE_DIR}/third_party/llama.cpp/.root)
  if(EXISTS ${_pointer})
    file(STRINGS ${_pointer} _root LIMIT_COUNT 1)
    set(VELMORA_LLAMA_ROOT ${_root})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pointer})
endif()
if(NOT VELMORA_LLAMA_ROOT OR NOT EXISTS ${VELMORA_LLAMA_ROOT}/.complete)
  message(FATAL_ERROR "llama.cpp is not built yet: run ./scripts/setup.sh (or ./scripts/build-llama.sh)")
endif()
# A build made by an older build-llama.sh cannot go into a shared module.
file(STRINGS ${VELMORA_LLAMA_ROOT}/build/CMakeCache.txt _pic REGEX "^CMAKE_POSITION_INDEPENDENT_CODE:[A-Z]*=ON$")
if(NOT _pic)
  message(FATAL_ERROR "The llama.cpp build in ${VELMORA_LLAMA_ROOT} is an older one: run ./scripts/build-llama.sh")
endif()

set(VELMORA_LLAMA_SOURCE ${VELMORA_LLAMA_ROOT}/src)
set(_build ${VELMORA_LLAMA_ROOT}/build)
set(VELMORA_LLAMA_INCLUDES
    ${VELMORA_LLAMA_SOURCE}/include
    ${VELMORA_LLAMA_SOURCE}/ggml/include
    ${VELMORA_LLAMA_SOURCE}/common
    ${VELMORA_LLAMA_SOURCE}/tools/mtmd
    ${VELMORA_LLAMA_SOURCE}/vendor)

find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Threads REQUIRED)

add_library(velmora_llama INTERFACE)
add_library(velmora::llama ALIAS velmora_llama)
# Dependents first: static libraries are searched in order.
target_link_libraries(velmora_llama INTERFACE
    ${_build}/tools/mtmd/libmtmd.a
    ${_build}/vendor/hash/libvendor-hash.a
    ${_build}/common/libllama-common.a
    ${_build}/common/libllama-common-base.a
    ${_build}/vendor/cpp-httplib/libcpp-httplib.a
    ${_build}/src/libllama.a
    ${_build}/ggml/src/libggml.a
    ${_build}/ggml/src/libggml-cpu.a
    ${_build}/ggml/src/libggml-base.a
    OpenMP::OpenMP_CXX Threads::Threads ${CMAKE_DL_LIBS})

# Gives the listed sources of target the llama.cpp headers, and keeps them out
# of unity batches (their headers must not meet the rest of the module's).
# As system headers: their warnings are not ours.
function(velmora_llama_sources target)
  set(_flags)
  foreach(_dir ${VELMORA_LLAMA_INCLUDES})
    list(APPEND _flags -isystem ${_dir})
  endforeach()
  foreach(_src ${ARGN})
    set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "${_flags}"
        SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The token sampler runs over the whole vocabulary for every token, so it is
# vectorised: the scores are finite numbers, which lets the compiler use the
# vector min/max. (Built into the engine module and into LocalLLMClient, whose
# copy the tests use.)
function(velmora_token_sampler_options target)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/LocalLLMClient/TokenSampler.cpp TARGET_DIRECTORY ${target}
      PROPERTIES
      COMPILE_OPTIONS "-O3;-ffinite-math-only;-fno-signed-zeros;-fno-trapping-math;-fno-math-errno"
      SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
