# Payload unpacking (XML wrapper, Base64, zlib) and the item lists.
target_sources(vendrel_creditcheck PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Inflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapovanaPamet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlUtil2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RozbalKomprimovanaData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditCheckPolozky.cpp
)
