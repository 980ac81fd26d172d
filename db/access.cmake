# Access layer on the Firebird client library (loaded with dlopen) and its support routines.
target_sources(vendrel_db PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FbKlient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBTransaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBXSQLVAR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkenerParametru.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBSQL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBStoredProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBSupp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kontrakt.cpp
)
