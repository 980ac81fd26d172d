# The schedule text of Config.ini's Time key.
vendrel_fuzz(schedule SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/schedule_fuzz.cpp LIBS vendrel_service)
