# What every build of the project shares, included before its project() call: the version (the
# release's, as package.json has it too) and C++20 without extensions, built for release unless
# asked otherwise.
set(TALLYWISE_VERSION 0.2.3)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
