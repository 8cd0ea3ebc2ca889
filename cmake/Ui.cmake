# The page: type-checked and bundled by Vite into build/ui-dist; engine.wasm is added beside it
# when the assets are embedded (src/CMakeLists.txt). The model-list address and the version are
# built into it.
include(${CMAKE_CURRENT_LIST_DIR}/ModelListUrl.cmake)
set(TALLYWISE_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(TALLYWISE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
# Rewritten only when the address or the version changes, so either rebuilds the page.
set(TALLYWISE_UI_SETTINGS ${CMAKE_BINARY_DIR}/ui-settings.txt)
file(CONFIGURE OUTPUT ${TALLYWISE_UI_SETTINGS} CONTENT "models-url ${TALLYWISE_MODELS_URL}\nversion ${PROJECT_VERSION}\n")
file(GLOB_RECURSE TALLYWISE_UI_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/ui/src/*
  ${PROJECT_SOURCE_DIR}/ui/public/*
  ${PROJECT_SOURCE_DIR}/ui/fonts/*)
add_custom_command(
  OUTPUT ${TALLYWISE_UI_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env TALLYWISE_UI_OUT=${TALLYWISE_UI_DIST} TALLYWISE_MODELS_URL=${TALLYWISE_MODELS_URL}
    TALLYWISE_VERSION=${PROJECT_VERSION}
    npm run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${TALLYWISE_UI_STAMP}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${TALLYWISE_UI_SOURCES} ${TALLYWISE_UI_SETTINGS}
    ${PROJECT_SOURCE_DIR}/ui/index.html
    ${PROJECT_SOURCE_DIR}/ui/vite.config.ts
    ${PROJECT_SOURCE_DIR}/ui/tsconfig.json
    ${PROJECT_SOURCE_DIR}/package-lock.json
  COMMENT "Building the page with Vite"
  VERBATIM)
add_custom_target(ui DEPENDS ${TALLYWISE_UI_STAMP})
