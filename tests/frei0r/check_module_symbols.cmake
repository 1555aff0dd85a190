# Fails unless the filter module LIB exports the frei0r entry points and no
# other function (`nm -D --defined-only`), and holds no alert, no
# ExitToShell and no window code inside (`nm`): a module that a host loads
# must not be able to put up an alert or end the host's process.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIB}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [TtWwiI] [^\n]+" functions "${dynamic}")
foreach(f ${functions})
  if(NOT f MATCHES " T f0r_(init|deinit|get_plugin_info|get_param_info|construct|destruct|set_param_value|get_param_value|update|update2)$")
    message(FATAL_ERROR "${LIB} exports ${f}:\n${dynamic}")
  endif()
endforeach()
list(LENGTH functions count)
if(NOT count EQUAL 10)
  message(FATAL_ERROR "${LIB} exports ${count} functions, not the 10 entry points:\n${dynamic}")
endif()

execute_process(COMMAND nm -C ${LIB} OUTPUT_VARIABLE all RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]*(Alert|ExitToShell|Terminate\\(|Assert\\(|CreateNewWindow|RunAppModalLoop)[^\n]*"
       inside "${all}")
if(inside)
  string(REPLACE ";" "\n" inside "${inside}")
  message(FATAL_ERROR "${LIB} holds code that belongs to the windows:\n${inside}")
endif()
message(STATUS "exports: ${functions}")
