# Makes a database file from an SQL script, only where the file is absent, so
# a user's settings and mail survive every rebuild.
#   cmake -DSQL=... -DOUT=... -P MakeDatabase.cmake
if(EXISTS "${OUT}")
  return()
endif()
find_program(SQLITE3 sqlite3 REQUIRED)
set(tmp "${OUT}.tmp")
file(REMOVE "${tmp}")
execute_process(COMMAND ${SQLITE3} -bail "${tmp}" ".read ${SQL}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "Could not make ${OUT} from ${SQL}")
endif()
file(RENAME "${tmp}" "${OUT}")
