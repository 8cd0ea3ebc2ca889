# tallywise::host_common: the application's identity (identity.h) and the out-of-memory failure
# (out_of_memory.h); the result type and the shared records come from the engine (result.h,
# records.h). Included by the host's build and by the Windows cross build.
add_library(tallywise_host_common INTERFACE)
add_library(tallywise::host_common ALIAS tallywise_host_common)
target_include_directories(tallywise_host_common INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(tallywise_host_common INTERFACE TALLYWISE_VERSION="${TALLYWISE_VERSION}")
target_link_libraries(tallywise_host_common INTERFACE tallywise::engine)
