# Button pictures of the toolbar control, taken from the Debian package
# adwaita-icon-theme (16 x 16 symbolic icons).
#   ORV_TOOLBAR_STOCK_PICTURES: the control's own image list, key -> icon
#   ORV_TOOLBAR_CATALOGUE_PICTURES: files of the button catalogue (TV_Buttons),
#     file name -> icon, placed beside the program
set(ORV_ADWAITA_16 /usr/share/icons/Adwaita/16x16)
if(NOT EXISTS ${ORV_ADWAITA_16}/actions/edit-copy-symbolic.symbolic.png)
  message(FATAL_ERROR "The toolbar pictures need the Debian package adwaita-icon-theme")
endif()

set(ORV_TOOLBAR_STOCK_PICTURES
  COPY actions/edit-copy  CUT actions/edit-cut  DELETE actions/edit-delete  FIND actions/edit-find
  PASTE actions/edit-paste  SAVE actions/document-save  BOLD actions/format-text-bold
  INDENT_IN actions/format-indent-more  INDENT_OUT actions/format-indent-less  CHECK_ON emblems/emblem-ok
  LEFT_TO_RIGHT actions/format-text-direction-ltr  RIGHT_TO_LEFT actions/format-text-direction-rtl
  ALIGN_CENTER actions/format-justify-center  COLORS actions/color-select  UNDO actions/edit-undo
  FONTS actions/font-select  HELP apps/help-contents  ITALIC actions/format-text-italic
  ALIGN_LEFT actions/format-justify-left  NEW actions/document-new  OPEN actions/document-open
  PRINT actions/document-print  PROPS actions/document-properties  BULLETS actions/view-list-bullet
  REDO actions/edit-redo  ALIGN_RIGHT actions/format-justify-right  SORT_AC actions/view-sort-ascending
  SORT_DES actions/view-sort-descending  STRIKETHRU actions/format-text-strikethrough
  UNDERLINE actions/format-text-underline  GROUP actions/view-dual  LEVEL_UP actions/go-up
  VIEW_DETAILS actions/view-list  VIEW_LIST actions/view-continuous  VIEW_ICONS actions/view-grid
  VIEW_SMALL_ICONS actions/view-app-grid)

set(ORV_TOOLBAR_CATALOGUE_PICTURES
  Connect.png devices/network-wired  Disconnect.png status/network-offline  Stop.png actions/process-stop
  DeleteServer.png places/user-trash  Back.png actions/go-previous  Next.png actions/go-next
  BrowseHome.png actions/go-home  MessageReply.png actions/mail-reply-sender
  MessageForward.png actions/mail-forward  MessageReplyAll.png actions/mail-reply-all
  MessagesRecive.png status/mail-unread  MessagesSend.png actions/mail-send
  MessagesSendRecive.png actions/mail-send-receive  Send.png actions/document-send
  AddAttachment.png status/mail-attachment)
