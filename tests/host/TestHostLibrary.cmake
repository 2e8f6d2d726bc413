# The test host library, shared by the host-level tests, the editor's window tests and the
# render tool. Included from tools/ and tests/host/, whichever comes first.
if(NOT TARGET wexan_testhost)
  add_library(wexan_testhost STATIC ${PROJECT_SOURCE_DIR}/tests/host/TestHost.cpp)
  target_include_directories(wexan_testhost PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(wexan_testhost PUBLIC vst3sdk ${CMAKE_DL_LIBS})
  # The bundle built in this tree; $WEXAN_BUNDLE overrides it at run time.
  target_compile_definitions(wexan_testhost PRIVATE WEXAN_BUNDLE_PATH="$<TARGET_FILE:Wexan>")
endif()
