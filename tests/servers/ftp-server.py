#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on 127.0.0.1, for tests.

    ftp-server.py HOME PORT USER PASSWORD [LOG]

One user with every right over HOME; passive data connections on loopback
ports the system chooses. Commands are logged to LOG when given (keep it
outside HOME). Refuses to start when PORT already answers; prints "READY"
once it listens. Runs in the foreground until SIGTERM.
"""
import logging
import sys

from loopback import refuse_taken_port
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        return 2
    home, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    refuse_taken_port(port)
    if len(sys.argv) == 6:
        logging.basicConfig(filename=sys.argv[5], level=logging.INFO)
    else:
        logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Orvane test FTP server ready."
    handler.auth_failed_timeout = 0  # a wrong password is answered at once
    server = FTPServer(("127.0.0.1", port), handler)
    print("READY", flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
