# Tests of the SOAP protocol and the client (vendrel_test).
# Debian ships cpp-httplib as a header plus a shared library built with OpenSSL; the test
# server of these tests runs on it.
if(NOT TARGET PkgConfig::SOAP_TEST_HTTPLIB)
  pkg_check_modules(SOAP_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
add_library(vendrel_test_https STATIC ${CMAKE_CURRENT_LIST_DIR}/TestHttpsServer.cpp)
target_link_libraries(vendrel_test_https PUBLIC vendrel_common PkgConfig::SOAP_TEST_HTTPLIB
                                                OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

vendrel_test(SoapPozadavek_test SOURCES SoapPozadavek_test.cpp LIBS vendrel_creditcheck)
vendrel_test(SoapOdpoved_test SOURCES SoapOdpoved_test.cpp LIBS vendrel_creditcheck)
vendrel_test(CreditCheckOperace_test SOURCES CreditCheckOperace_test.cpp LIBS vendrel_creditcheck)
vendrel_test(CreditCheckAktualizaceSoap_test SOURCES CreditCheckAktualizaceSoap_test.cpp
             LIBS vendrel_creditcheck vendrel_test_https)
vendrel_test(CreditCheck_test SOURCES CreditCheck_test.cpp LIBS vendrel_creditcheck vendrel_test_https)
