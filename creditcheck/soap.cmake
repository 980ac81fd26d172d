# SOAP protocol and client sources: target_sources(vendrel_creditcheck PRIVATE ...)
target_sources(vendrel_creditcheck PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckAktualizaceCZ.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckAktualizaceSK.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckAktualizaceSoap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckOperace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpKlient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoapOdpoved.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoapPozadavek.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoapSluzba.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoapTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlParser.cpp
)
# The certificates of CaFile are added to libcurl's OpenSSL context.
target_link_libraries(vendrel_creditcheck PUBLIC OpenSSL::SSL OpenSSL::Crypto)
