# Resource file reader; included from this folder's CMakeLists.txt after fw_core exists.
target_sources(fw_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ResourceFile.cpp)
