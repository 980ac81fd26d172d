# Tests of the payload and the item lists (vendrel_test).
foreach(t Base64 Inflate XmlUtil2 RozbalKomprimovanaData CreditCheckPolozky KratkyText)
  vendrel_test(${t}_test SOURCES ${t}_test.cpp LIBS vendrel_creditcheck ZLIB::ZLIB)
endforeach()
