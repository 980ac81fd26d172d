# The body of a SOAP response (the CreditCheck services' answers).
vendrel_fuzz(soap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/soap_fuzz.cpp LIBS vendrel_creditcheck)
