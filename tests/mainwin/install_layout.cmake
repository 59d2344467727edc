# Installs the build into a scratch prefix and checks that the programs and what
# they look for beside themselves (share/mivory, share/fotrel) are in place.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
foreach(f bin/mivory bin/fotrel
          share/mivory/site/Moto/Template/tpl-fx.htm share/mivory/site/Moto/Template/tpl-el.htm
          share/mivory/site/Moto/cmn/navi-fx.css share/mivory/site/Moto/cmn/logo.png
          share/mivory/htm/Moto/cmn share/fotrel/policy.xml)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
