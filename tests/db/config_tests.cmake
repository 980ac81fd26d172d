# Connection settings and password scrambling (no database needed).
vendrel_test(IbReadConnectionConfig_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/IbReadConnectionConfig_test.cpp
             LIBS vendrel_db)
