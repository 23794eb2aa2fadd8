#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) on 127.0.0.1, for tests.

    smtp-server.py ROOT PORT USER PASSWORD

Offers AUTH PLAIN and LOGIN without TLS and accepts mail only after a log-in
with USER and PASSWORD (an empty USER accepts mail without one). Each accepted
message is stored before the server answers 250, as the folder
ROOT/messages/NNNNNN holding "mail-from", "rcpt-to" (one address a line) and
"data" (the message's exact bytes, dot-stuffing undone, without the final
"."). Refuses to start when PORT already answers; prints "READY" once it
listens. Runs in the foreground until SIGTERM.
"""
import asyncio
import logging
import os
import signal
import sys
import warnings

from loopback import refuse_taken_port
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Store:
    def __init__(self, root):
        self.folder = os.path.join(root, "messages")
        os.makedirs(self.folder, exist_ok=True)
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = "%06d" % self.count
        partial = os.path.join(self.folder, "." + name)
        os.mkdir(partial)
        write_file(os.path.join(partial, "mail-from"), (envelope.mail_from or "").encode("utf-8", "surrogateescape"))
        write_file(os.path.join(partial, "rcpt-to"),
                   b"".join(r.encode("utf-8", "surrogateescape") + b"\n" for r in envelope.rcpt_tos))
        write_file(os.path.join(partial, "data"), envelope.original_content or b"")
        # A reader sees a message only once it is complete.
        os.rename(partial, os.path.join(self.folder, name))
        return "250 OK"


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    root, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    refuse_taken_port(port)

    def authenticator(server, session, envelope, mechanism, auth_data):
        good = (isinstance(auth_data, LoginPassword)
                and auth_data.login == user.encode() and auth_data.password == password.encode())
        # handled=False: the server itself answers 235 or 535.
        return AuthResult(success=good, handled=False)

    # Plain-text AUTH is what these tests are for: keep the server's warnings about it quiet.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    store = Store(root)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return SMTP(store, hostname="orvane-test", authenticator=authenticator,
                    auth_required=bool(user), auth_require_tls=False)

    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=port))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    print("READY", flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
