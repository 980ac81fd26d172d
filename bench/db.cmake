# The database benchmarks use the test support's fresh databases, so they need the tests' tree.
if(VENDREL_TESTS)
  add_executable(db_staging_bench ${CMAKE_CURRENT_LIST_DIR}/db_staging_bench.cpp)
  target_link_libraries(db_staging_bench PRIVATE vendrel_test_support)
  add_executable(db_import_bench ${CMAKE_CURRENT_LIST_DIR}/db_import_bench.cpp)
  target_link_libraries(db_import_bench PRIVATE vendrel_test_support)
endif()
