-- "Mail.Mdb": settings, accounts, address book and favourite sites.
-- Yes/No columns hold 1 or 0; Globals starts empty and the program writes its
-- defaults into it at the first start.
CREATE TABLE Globals (
  ServerDeleteMessageDefault INTEGER,
  InboxFolder TEXT,
  SentItemsFolder TEXT,
  OutboxFolder TEXT,
  DeletedFolder TEXT,
  AttachmentsFolder TEXT,
  DownloadFolder TEXT,
  SendImmediately INTEGER,
  TimeOutMails INTEGER,
  TimeOutFTP INTEGER,
  gSilent INTEGER,
  DownloadMessageType INTEGER,
  DialUpUserName TEXT,
  DialUpPassword TEXT,
  DialUpPhoneNumber TEXT,
  DialUpAutoConnect INTEGER,
  DialUpPhoneEntryIndex INTEGER,
  DialUpSource INTEGER,
  AcountDefaultID INTEGER,
  ProfileName TEXT,
  CheckMailInterval INTEGER,
  SoundFileEmailCome TEXT,
  AutoSignatureMode INTEGER
);

CREATE TABLE Accounts (
  ID INTEGER PRIMARY KEY,
  EmailAddress TEXT,
  MailUserPassword TEXT,
  MailUserName TEXT,
  FTPAddress TEXT,
  FTPInitFolder TEXT,
  FTPPassword TEXT,
  FTPUserName TEXT,
  MailServerAddres TEXT,
  SMTPServerAddress TEXT,
  Name TEXT,
  PortNumber REAL,
  Description TEXT
);

CREATE TABLE Contacts (
  ID INTEGER,
  Name TEXT,
  Address TEXT,
  City TEXT,
  Phone1 TEXT,
  Phone2 TEXT,
  Comments TEXT,
  EmailAddress1 TEXT,
  EmailAddress2 TEXT
);

CREATE TABLE FavoritesSites (
  SiteAddress TEXT,
  DateEnter DATETIME,
  Title TEXT,
  Kept INTEGER
);
