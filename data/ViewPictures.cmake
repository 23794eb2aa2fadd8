# Pictures of the mail and file lists, made from the Debian package
# adwaita-icon-theme (16 x 16 symbolic icons) and compiled into a library:
#   ORV_VIEW_PICTURES: key, icon, and the emblem drawn in its lower right
#     corner ("-" for none)
include(${CMAKE_CURRENT_LIST_DIR}/ToolbarPictures.cmake)

set(ORV_VIEW_PICTURES
  MESSAGE_CLOSE status/mail-unread -
  MESSAGE_ATTACHMENT_CLOSE status/mail-unread status/mail-attachment
  MESSAGE_OPEN status/mail-read -
  MESSAGE_ATTACHMENT_OPEN status/mail-read status/mail-attachment
  FILE mimetypes/text-x-generic -
  FOLDER_CLOSE places/folder -
  FOLDER_OPEN status/folder-open -)

# Pictures of the main window's side buttons, 32 x 32, under the buttons' tags.
set(ORV_ADWAITA_32 /usr/share/icons/Adwaita/32x32)
set(ORV_SIDE_PICTURES
  MESSAGE_NEW actions/mail-message-new -
  INBOX status/mail-unread -
  SENT_ITEM actions/mail-send -
  OUTBOX actions/document-send -
  FTP_SEND status/network-transmit -
  FTP_RECIVE status/network-receive -
  FTP_VIEWER places/folder-remote -
  BROWSER legacy/web-browser -)

# orv_make_pictures(target list iconDir side namespace outName): builds the
# pictures of list (key, icon, emblem triples) into target as a table in
# namespace.
function(orv_make_pictures target list iconDir side space outName)
  if(NOT TARGET orv_make_view_pictures)
    add_executable(orv_make_view_pictures ${PROJECT_SOURCE_DIR}/data/pictures/MakeViewPictures.cpp)
    target_link_libraries(orv_make_view_pictures PRIVATE Qt6::Gui)
    set_target_properties(orv_make_view_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endif()
  set(args)
  set(icons)
  list(LENGTH list n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET list ${i} key)
    list(GET list ${j} icon)
    list(GET list ${k} emblem)
    set(iconFile ${iconDir}/${icon}-symbolic.symbolic.png)
    list(APPEND icons ${iconFile})
    if(emblem STREQUAL "-")
      list(APPEND args ${key} ${iconFile} -)
    else()
      set(emblemFile ${iconDir}/${emblem}-symbolic.symbolic.png)
      list(APPEND icons ${emblemFile})
      list(APPEND args ${key} ${iconFile} ${emblemFile})
    endif()
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${outName})
  add_custom_command(OUTPUT ${out}
    COMMAND orv_make_view_pictures -s ${side} ${space} ${out} ${args}
    DEPENDS orv_make_view_pictures ${icons} ${PROJECT_SOURCE_DIR}/data/ViewPictures.cmake
    COMMENT "Pictures ${outName}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# orv_add_view_pictures(target): builds the list and side-button pictures into
# target, where platform/ViewPictures.cpp reads them.
function(orv_add_view_pictures target)
  orv_make_pictures(${target} "${ORV_VIEW_PICTURES}" ${ORV_ADWAITA_16} 16 orvviewpictures ViewPicturesData.cpp)
  orv_make_pictures(${target} "${ORV_SIDE_PICTURES}" ${ORV_ADWAITA_32} 32 orvsidepictures SidePicturesData.cpp)
endfunction()
