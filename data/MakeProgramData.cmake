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

# The data is the user's alone: files 0600 and folders 0700. What is there
# already, made by an earlier version with wider modes, is narrowed; nothing
# else of it changes.
set(private)
foreach(item Mail.Mdb Toolbars.Mdb Errors.Txt AutoSignature.Rtf
             Inbox SentItems Outbox DeletedItems Attachments Downloads)
  if(EXISTS "${FOLDER}/${item}" OR IS_SYMLINK "${FOLDER}/${item}")
    list(APPEND private "${FOLDER}/${item}")
  endif()
endforeach()
if(private)
  execute_process(COMMAND chmod -R go-rwx -- ${private} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not make the program's data private: ${private}")
  endif()
endif()
