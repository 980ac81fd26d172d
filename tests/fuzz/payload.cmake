# The payload unpacking and the item lists.
vendrel_fuzz(rozbal SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rozbal_fuzz.cpp LIBS vendrel_creditcheck)
vendrel_fuzz(rozbal_zlib SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rozbal_zlib_fuzz.cpp
             LIBS vendrel_creditcheck ZLIB::ZLIB)
vendrel_fuzz(polozky SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/polozky_fuzz.cpp LIBS vendrel_creditcheck)
