# cmake -DPROGRAM=orvae -DOUTPUT=orvae.xml -P write_module_xml.cmake
# The program writes its own description, so the two cannot disagree.
execute_process(COMMAND ${PROGRAM} --print-xml OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} --print-xml failed: ${result}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
