-- "Toolbars.Mdb": the toolbar layouts of the program's windows and the
-- button catalogue of the toolbar control.

BEGIN TRANSACTION;

CREATE TABLE TV_ToolBars (
  ID INTEGER NOT NULL PRIMARY KEY,
  "Key" TEXT,
  Caption TEXT,
  Height INTEGER,
  Visible BOOLEAN NOT NULL DEFAULT 1
);

CREATE TABLE TV_ToolBarsButtons (
  ToolBarID INTEGER NOT NULL,
  "Order" INTEGER,
  ButtonKey TEXT NOT NULL,
  ControlType INTEGER NOT NULL,
  Top INTEGER NOT NULL DEFAULT 0,
  "Left" INTEGER DEFAULT 0,
  Width INTEGER DEFAULT 0,
  Height INTEGER DEFAULT 0,
  ToolTip TEXT
);
CREATE INDEX TV_ToolBarsButtons_ToolBar ON TV_ToolBarsButtons (ToolBarID, "Order");

CREATE TABLE TV_Buttons (
  ID INTEGER NOT NULL PRIMARY KEY,
  "Key" TEXT,
  Caption TEXT,
  BevelWidth INTEGER DEFAULT 1,
  PictureFileName TEXT,
  AutoSize INTEGER DEFAULT 0,
  Style INTEGER DEFAULT 3,
  OutLine BOOLEAN DEFAULT 0,
  RoundCorners BOOLEAN DEFAULT 0,
  iType INTEGER DEFAULT 1
);

INSERT INTO TV_ToolBars (ID, "Key", Caption, Height, Visible) VALUES (1, 'MESSAGES', 'Messages', 400, 1);
INSERT INTO TV_ToolBars (ID, "Key", Caption, Height, Visible) VALUES (2, 'BROWSE', 'Browser', 400, 1);
INSERT INTO TV_ToolBars (ID, "Key", Caption, Height, Visible) VALUES (3, 'MESSAGE_GNR', 'Message', 400, 1);
INSERT INTO TV_ToolBars (ID, "Key", Caption, Height, Visible) VALUES (4, 'MESSAGE_FORMAT', 'Formatting', 400, 1);

INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 1, 'CONNECT', 1, 15, 10, 370, 370, 'Connect');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 2, 'DISCONNECT', 1, 15, 390, 370, 370, 'Disconnect');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 3, 'STOP', 1, 15, 770, 370, 370, 'Stop');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 4, '-', 1, 0, 1240, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 5, 'MESSAGES_RECIVE', 1, 15, 1340, 370, 370, 'Receive messages');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 6, 'MESSAGES_SEND', 1, 15, 1720, 370, 370, 'Send messages');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 7, 'MESSAGES_SEND_RECIVE', 1, 15, 2100, 370, 370, 'Send and receive messages');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 8, '-', 1, 0, 2570, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 9, 'MESSAGE_REPLY', 1, 15, 2670, 370, 370, 'Reply');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 10, 'MESSAGE_REPLY_ALL', 1, 15, 3050, 370, 370, 'Reply to all');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 11, 'MESSAGE_FORWARD', 1, 15, 3430, 370, 370, 'Forward');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 12, '-', 1, 0, 3900, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 13, 'DELETE', 1, 15, 4000, 370, 370, 'Delete');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 14, 'DELETE_SERVER', 1, 15, 4380, 370, 370, 'Delete from server');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 15, '-', 1, 0, 4850, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 16, 'COPY', 1, 15, 4950, 370, 370, 'Copy');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 17, 'PASTE', 1, 15, 5330, 370, 370, 'Paste');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (1, 18, 'FIND', 1, 15, 5710, 370, 370, 'Find');

INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 1, 'BACK', 1, 15, 10, 370, 370, 'Back');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 2, 'NEXT', 1, 15, 390, 370, 370, 'Forward');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 3, '-', 1, 0, 860, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 4, 'STOP', 1, 15, 960, 370, 370, 'Stop');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 5, 'BROWSE_HOME', 1, 15, 1340, 370, 370, 'Home page');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 6, '-', 1, 0, 1810, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 7, 'FIND', 1, 15, 1910, 370, 370, 'Find');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (2, 8, 'PRINT', 1, 15, 2290, 370, 370, 'Print');

INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 1, 'SEND', 1, 15, 10, 370, 370, 'Send');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 2, 'SAVE', 1, 15, 390, 370, 370, 'Save');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 3, '-', 1, 0, 860, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 4, 'ADD_ATTACHMENT', 1, 15, 960, 370, 370, 'Add attachment');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 5, '-', 1, 0, 1430, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 6, 'MESSAGE_REPLY', 1, 15, 1530, 370, 370, 'Reply');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 7, 'MESSAGE_REPLY_ALL', 1, 15, 1910, 370, 370, 'Reply to all');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (3, 8, 'MESSAGE_FORWARD', 1, 15, 2290, 370, 370, 'Forward');

INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 1, 'FONTS_COMBO', 2, 30, 10, 2200, 315, 'Font');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 2, 'FONTS_SIZES_COMBO', 2, 30, 2260, 700, 315, 'Font size');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 3, '-', 1, 0, 3060, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 4, 'BOLD', 1, 15, 3160, 370, 370, 'Bold');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 5, 'ITALIC', 1, 15, 3540, 370, 370, 'Italic');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 6, 'UNDERLINE', 1, 15, 3920, 370, 370, 'Underline');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 7, 'STRIKETHRU', 1, 15, 4300, 370, 370, 'Strikethrough');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 8, '-', 1, 0, 4770, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 9, 'ALIGN_LEFT', 1, 15, 4870, 370, 370, 'Align left');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 10, 'ALIGN_CENTER', 1, 15, 5250, 370, 370, 'Center');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 11, 'ALIGN_RIGHT', 1, 15, 5630, 370, 370, 'Align right');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 12, '-', 1, 0, 6100, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 13, 'BULLETS', 1, 15, 6200, 370, 370, 'Bullets');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 14, 'INDENT_OUT', 1, 15, 6580, 370, 370, 'Decrease indent');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 15, 'INDENT_IN', 1, 15, 6960, 370, 370, 'Increase indent');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 16, '-', 1, 0, 7430, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 17, 'LEFT_TO_RIGHT', 1, 15, 7530, 370, 370, 'Left to right');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 18, 'RIGHT_TO_LEFT', 1, 15, 7910, 370, 370, 'Right to left');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 19, '-', 1, 0, 8380, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 20, 'FONTS', 1, 15, 8480, 370, 370, 'Font');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 21, 'COLORS', 1, 15, 8860, 370, 370, 'Colour');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 22, '-', 1, 0, 9330, 0, 0, NULL);
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 23, 'COPY', 1, 15, 9430, 370, 370, 'Copy');
INSERT INTO TV_ToolBarsButtons (ToolBarID, "Order", ButtonKey, ControlType, Top, "Left", Width, Height, ToolTip) VALUES (4, 24, 'PASTE', 1, 15, 9810, 370, 370, 'Paste');

INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (1, 'CONNECT', 'Connect', 1, 'Connect.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (2, 'DISCONNECT', 'Disconnect', 1, 'Disconnect.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (3, 'STOP', 'Stop', 1, 'Stop.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (4, 'DELETE_SERVER', 'Delete from Server', 1, 'DeleteServer.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (5, 'BACK', 'Back', 1, 'Back.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (6, 'NEXT', 'Forward', 1, 'Next.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (7, 'BROWSE_HOME', 'Home Page', 1, 'BrowseHome.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (8, 'MESSAGE_REPLY', 'Reply', 1, 'MessageReply.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (9, 'MESSAGE_FORWARD', 'Forward Message', 1, 'MessageForward.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (10, 'MESSAGE_REPLY_ALL', 'Reply All', 1, 'MessageReplyAll.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (11, 'MESSAGES_RECIVE', 'Receive Messages', 1, 'MessagesRecive.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (12, 'MESSAGES_SEND', 'Send Messages', 1, 'MessagesSend.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (13, 'MESSAGES_SEND_RECIVE', 'Send and Receive', 1, 'MessagesSendRecive.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (14, 'SEND', 'Send', 1, 'Send.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (15, 'ADD_ATTACHMENT', 'Add Attachment', 1, 'AddAttachment.png', 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (16, 'COPY', 'Copy', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (17, 'PASTE', 'Paste', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (18, 'DELETE', 'Delete', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (19, 'FIND', 'Find', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (20, 'PRINT', 'Print', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (21, 'SAVE', 'Save', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (22, 'BOLD', 'Bold', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (23, 'ITALIC', 'Italic', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (24, 'UNDERLINE', 'Underline', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (25, 'STRIKETHRU', 'Strikethrough', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (26, 'BULLETS', 'Bullets', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (27, 'ALIGN_LEFT', 'Align Left', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (28, 'ALIGN_CENTER', 'Center', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (29, 'ALIGN_RIGHT', 'Align Right', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (30, 'INDENT_IN', 'Increase Indent', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (31, 'INDENT_OUT', 'Decrease Indent', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (32, 'LEFT_TO_RIGHT', 'Left to Right', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (33, 'RIGHT_TO_LEFT', 'Right to Left', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (34, 'FONTS', 'Font', 1, NULL, 0, 3, 0, 0, 1);
INSERT INTO TV_Buttons (ID, "Key", Caption, BevelWidth, PictureFileName, AutoSize, Style, OutLine, RoundCorners, iType) VALUES (35, 'COLORS', 'Color', 1, NULL, 0, 3, 0, 0, 1);

COMMIT;
