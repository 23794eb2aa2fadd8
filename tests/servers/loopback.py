"""What the test servers share: the check that refuses a port already in use."""

import socket
import sys


def refuse_taken_port(port):
    """Exits with status 3 when something already answers on 127.0.0.1:port, so
    a server left from an earlier run never receives the next run's traffic."""
    with socket.socket() as s:
        s.settimeout(1)
        if s.connect_ex(("127.0.0.1", port)) == 0:
            print("port %d on 127.0.0.1 is taken: refusing to start" % port, file=sys.stderr)
            sys.exit(3)
