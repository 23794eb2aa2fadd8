#pragma once

// Every failure number the program raises or reports, named once.
//
// The first group are the run-time numbers the program's error log and its
// callers know by number. The second are this project's own: the SMTP, FTP
// and POP3 controls share them, so one number means one thing whichever
// control reports it, and none of them collides with a run-time number, a
// socket error number (10000-11999) or a server's reply code.
namespace Err {

// Run-time failures.
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;
constexpr int InvalidUseOfNull = 94;
constexpr int ControlArrayElementMissing = 340;
constexpr int ObjectAlreadyLoaded = 360;
constexpr int CannotUnloadDesignTimeControl = 362;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPropertyArrayIndex = 381;
constexpr int NotSupported = 438;
constexpr int WrongNumberOfArguments = 450;
constexpr int KeyAlreadyAssociated = 457;
constexpr int DbStatementFailed = 3001;
constexpr int DbNoCurrentRecord = 3021;
constexpr int DbCannotOpen = 3024;
constexpr int DbItemNotFound = 3265;
constexpr int CancelError = 32755;
constexpr int IndexOutOfBounds = 35600;
constexpr int ElementNotFound = 35601;
constexpr int KeyNotUnique = 35602;
constexpr int ImageListReadOnly = 35611;

// The controls' own failures.
constexpr int Busy = 40020;              // a call arrived while another call of the control waits
constexpr int ControlDestroyed = 40021;  // the control went away while a call waited
constexpr int NotConnected = 40022;      // a command that needs a session, without one
constexpr int NoSender = 40023;          // a message without a usable From address
constexpr int NoRecipients = 40024;      // a message without a To or Cc address
constexpr int UnsafeAddress = 40025;     // an address that cannot be read or could change a command
constexpr int NoAuthentication = 40026;  // a user name given to a server that offers no log-in
constexpr int Aborted = 40027;           // the exchange was stopped by the caller
constexpr int ReplyTooLong = 40028;      // a server reply past the control's bound; the client cut it
// A transfer that libcurl reports as failed: this plus libcurl's result code.
constexpr int NetworkBase = 41000;

}  // namespace Err
