# Tests of the payload and the item lists (vendrel_test).
vendrel_test(payload_test
  SOURCES Base64_test.cpp Inflate_test.cpp Utf8_test.cpp XmlUtil2_test.cpp RozbalKomprimovanaData_test.cpp
          CreditCheckPolozky_test.cpp
  LIBS vendrel_creditcheck ZLIB::ZLIB)
