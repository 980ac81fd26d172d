# Connection settings read from Config.ini and the password scrambling.
target_sources(vendrel_db PRIVATE ${CMAKE_CURRENT_LIST_DIR}/IbReadConnectionConfig.cpp)
