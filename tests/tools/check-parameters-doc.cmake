# Fails when docs/parameters.md is not what `vantorel-render params --markdown` prints now.
#   cmake -DRENDER=<vantorel-render> -DDOC=<docs/parameters.md> -P check-parameters-doc.cmake
execute_process(COMMAND "${RENDER}" params --markdown OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vantorel-render params --markdown failed (${status})")
endif()
# Debug builds of JUCE print a version line of their own first.
string(FIND "${listing}" "# Vantorel's parameters" start)
if(start LESS 0)
  message(FATAL_ERROR "vantorel-render params --markdown printed no listing")
endif()
string(SUBSTRING "${listing}" ${start} -1 listing)
file(READ "${DOC}" doc)
if(NOT listing STREQUAL doc)
  message(FATAL_ERROR "${DOC} is not the parameter listing; make it again with\n"
                      "  vantorel-render params --markdown > docs/parameters.md")
endif()
message(STATUS "docs/parameters.md matches the listing")
