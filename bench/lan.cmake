# A delaying TCP relay standing in for a LAN between the service and the Firebird server.
add_executable(zpozdovac ${CMAKE_CURRENT_LIST_DIR}/zpozdovac.cpp)
target_link_libraries(zpozdovac PRIVATE Threads::Threads)
