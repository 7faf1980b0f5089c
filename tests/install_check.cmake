# Installs the build into a scratch prefix and checks that every program is in its bin folder
# and runs from there. Arguments: -DBUILD=<build folder> -DPREFIX=<scratch prefix>
# -DPROGRAMS=<names, separated by semicolons>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS "${PREFIX}/bin/${program}")
    message(FATAL_ERROR "${program} is not in ${PREFIX}/bin")
  endif()
  execute_process(COMMAND "${PREFIX}/bin/${program}" --help RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PREFIX}/bin/${program} --help ends with ${status}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
