# engine.wasm: the engine and the coaching rules for the page, built as a separate cross build
# (wasm/ is its own CMake project) so its flags never leak into the native build.
include(ExternalProject)
set(TALLYWISE_WASM ${CMAKE_BINARY_DIR}/wasm/engine.wasm)
ExternalProject_Add(engine_wasm
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/wasm
  BINARY_DIR ${CMAKE_BINARY_DIR}/wasm-build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DTALLYWISE_WASM_OUTPUT=${TALLYWISE_WASM}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TALLYWISE_WASM})
