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

# orv_add_view_pictures(target): builds the pictures into target, where
# platform/ViewPictures.cpp reads them.
function(orv_add_view_pictures target)
  if(NOT TARGET orv_make_view_pictures)
    add_executable(orv_make_view_pictures ${PROJECT_SOURCE_DIR}/data/pictures/MakeViewPictures.cpp)
    target_link_libraries(orv_make_view_pictures PRIVATE Qt6::Gui)
    set_target_properties(orv_make_view_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endif()
  set(args)
  set(icons)
  list(LENGTH ORV_VIEW_PICTURES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET ORV_VIEW_PICTURES ${i} key)
    list(GET ORV_VIEW_PICTURES ${j} icon)
    list(GET ORV_VIEW_PICTURES ${k} emblem)
    set(iconFile ${ORV_ADWAITA_16}/${icon}-symbolic.symbolic.png)
    list(APPEND icons ${iconFile})
    if(emblem STREQUAL "-")
      list(APPEND args ${key} ${iconFile} -)
    else()
      set(emblemFile ${ORV_ADWAITA_16}/${emblem}-symbolic.symbolic.png)
      list(APPEND icons ${emblemFile})
      list(APPEND args ${key} ${iconFile} ${emblemFile})
    endif()
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/ViewPicturesData.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND orv_make_view_pictures ${out} ${args}
    DEPENDS orv_make_view_pictures ${icons} ${PROJECT_SOURCE_DIR}/data/ViewPictures.cmake
    COMMENT "List view pictures" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
