# The whole import run on the demo's lists; uses the tests' fresh databases and creditcheck-sim
# in-process, so it needs the tests' tree.
if(VENDREL_TESTS)
  add_executable(run_bench ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp)
  target_link_libraries(run_bench PRIVATE vendrel_service vendrel_test_support
                                          vendrel_creditcheck_sim)
endif()
