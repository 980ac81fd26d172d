# Unpacking and parsing of a full generated list against plain baselines.
add_executable(payload_bench ${CMAKE_CURRENT_LIST_DIR}/payload_bench.cpp)
target_link_libraries(payload_bench PRIVATE vendrel_creditcheck ZLIB::ZLIB)
