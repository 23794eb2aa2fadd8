#pragma once

// The envelope of a stored message: who sends it and who receives it, read
// from the message's own header fields.

#include "SmtpExport.h"

#include <QByteArray>
#include <QList>

struct SmtpEnvelope {
    QByteArray sender;             // the first address of the From field; empty when none
    QList<QByteArray> recipients;  // every address of the To and Cc fields, each once
    QList<QByteArray> otherSenders;  // the From field's further addresses, checked like the sender
    bool unsafe = false;             // a From, To or Cc field holds a CR or NUL of its own
    bool malformed = false;          // a From, To or Cc field holds an address that cannot be read
};

// The addresses of one address-list field value, read by GMime's address
// parser: display names, quoted texts, comments and group names are dropped;
// "<...>" gives the address; a group gives its members. `complete` (when
// given) turns false when a written address could not be read at all or only
// in part.
ORV_SMTP_API QList<QByteArray> SmtpAddressList(const QByteArray& fieldValue, bool* complete = nullptr);

// Reads the header block (everything before the first empty line; folded
// lines are joined) for From, To and Cc. Field names are matched without case.
// A CR or NUL left inside one of these fields after joining marks the
// envelope unsafe: such a message is not sent at all.
ORV_SMTP_API SmtpEnvelope SmtpEnvelopeFromHeader(const QByteArray& header);

// An address that may go into MAIL FROM or RCPT TO: not empty, one "@" with
// text on both sides, and no blank, control character, "<" or ">" (so it can
// neither end the command nor add parameters to it).
ORV_SMTP_API bool SmtpAddressIsSafe(const QByteArray& address);
