# Makes a program folder's data where it is absent: "Mail.Mdb" and
# "Toolbars.Mdb" from their SQL scripts, and the mail folders. What is there
# already (the user's mail, settings and toolbar layouts) is never touched, so
# every rebuild and reinstall keeps it.
#   cmake -DFOLDER=... -P MakeProgramData.cmake
if(NOT FOLDER)
  message(FATAL_ERROR "Name the program folder: -DFOLDER=...")
endif()

function(orv_make_database sql out)
  if(EXISTS "${out}" OR NOT EXISTS "${sql}")
    return()
  endif()
  find_program(SQLITE3 sqlite3 REQUIRED)
  set(tmp "${out}.tmp")
  file(REMOVE "${tmp}")
  execute_process(COMMAND ${SQLITE3} -bail "${tmp}" ".read ${sql}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "Could not make ${out} from ${sql}")
  endif()
  file(RENAME "${tmp}" "${out}")
endfunction()

file(MAKE_DIRECTORY "${FOLDER}")
orv_make_database("${CMAKE_CURRENT_LIST_DIR}/mail.sql" "${FOLDER}/Mail.Mdb")
orv_make_database("${CMAKE_CURRENT_LIST_DIR}/toolbars.sql" "${FOLDER}/Toolbars.Mdb")
foreach(folder Inbox SentItems Outbox DeletedItems Attachments Downloads)
  file(MAKE_DIRECTORY "${FOLDER}/${folder}")
endforeach()
