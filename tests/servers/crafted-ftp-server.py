#!/usr/bin/python3
"""A real FTP server (pyftpdlib) that answers in ways a plain one will not, for tests.

    crafted-ftp-server.py HOME PORT USER PASSWORD LOG [options]

Everything ftp-server.py does, plus:
  --listing FILE     every LIST answers with the bytes of FILE as they stand
                     (read again at each LIST), for lines no real server sends
  --list-delay SEC   the listing data starts after SEC seconds
  --endless          the listing never ends (lines until the client stops)
  --write-limit B    data sent at about B bytes a second
  --drop-after N     a RETR sends N bytes, then the server drops the session
  --size-reply TEXT  SIZE is answered with TEXT (e.g. "550 SIZE not allowed here")
  --size-silent      SIZE is never answered
  --raw-names        names are the bytes on disk both ways, whatever their encoding
  --final-delay SEC  the reply that ends a transfer comes SEC seconds after its data
  --final-reply TEXT a transfer whose data all went is answered with TEXT
                     (e.g. "451 Local error") instead of 226
  --cut-upload B     a STOR keeps the first B bytes, then the server closes the
                     data connection and answers with --cut-reply
  --cut-reply TEXT   the answer to a cut upload (default "426 Connection closed;
                     transfer aborted.")
  --cut-removes      the bytes a cut upload kept are removed with it
Refuses to start when PORT already answers; prints "READY" once it listens.
"""
import argparse
import logging
import os
import time

from loopback import refuse_taken_port
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FileProducer, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    for name in ("home", "port", "user", "password", "log"):
        parser.add_argument(name)
    parser.add_argument("--listing")
    parser.add_argument("--list-delay", type=float, default=0)
    parser.add_argument("--endless", action="store_true")
    parser.add_argument("--write-limit", type=int, default=0)
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--size-reply")
    parser.add_argument("--size-silent", action="store_true")
    parser.add_argument("--raw-names", action="store_true")
    parser.add_argument("--final-delay", type=float, default=0)
    parser.add_argument("--final-reply")
    parser.add_argument("--cut-upload", type=int, default=-1)
    parser.add_argument("--cut-reply", default="426 Connection closed; transfer aborted.")
    parser.add_argument("--cut-removes", action="store_true")
    opts = parser.parse_args()
    port = int(opts.port)
    refuse_taken_port(port)
    logging.basicConfig(filename=opts.log, level=logging.DEBUG)  # every command and reply

    class CraftedFS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            if opts.list_delay:
                time.sleep(opts.list_delay)
            if opts.endless:
                line = b"-rw-r--r--   1 owner    group        1024 Jan 01 12:00 endless-%d.txt\r\n"
                n = 0
                while True:
                    n += 1
                    yield b"".join(line % (n + i) for i in range(1000))
            if opts.listing:
                with open(opts.listing, "rb") as f:
                    yield f.read()
                return
            yield from AbstractedFS.format_list(self, basedir, listing, ignore_err)

    class DroppingProducer(FileProducer):
        def __init__(self, file, type, handler):
            super().__init__(file, type)
            self.handler = handler
            self.left = opts.drop_after

        def more(self):
            if self.left <= 0:
                self.handler.close()
                return b""
            data = super().more()[: self.left]
            self.left -= len(data)
            return data

    class PacedDTPHandler(ThrottledDTPHandler):
        # Data in steps of a tenth of a second (the stock handler sends a
        # second's worth at once, then sleeps the rest of that second).
        def _throttle_bandwidth(self, len_chunk, max_speed):
            self._datacount += len_chunk
            if self._datacount < max_speed / 10:
                return
            now = time.monotonic()
            self._timenext = max(self._timenext, now - 0.1) + self._datacount / max_speed
            self._datacount = 0
            sleepfor = self._timenext - now
            if sleepfor <= 0:
                return

            def unsleep():
                self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

            self.del_channel()
            self._cancel_throttler()
            self._throttler = self.ioloop.call_later(sleepfor, unsleep, _errback=self.handle_error)

    class CuttingDTPHandler(DTPHandler):
        # An upload whose first --cut-upload bytes are kept; then the data
        # connection is closed and the upload answered with --cut-reply.
        def handle_read(self):
            if not self.receive:
                return DTPHandler.handle_read(self)
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except Exception:
                return self.handle_error()
            if not chunk:
                self.transfer_finished = True
                return
            chunk = chunk[: max(opts.cut_upload - self.tot_bytes_received, 0)]
            self.tot_bytes_received += len(chunk)
            self.file_obj.write(chunk)
            if self.tot_bytes_received >= opts.cut_upload:
                self.file_obj.flush()
                self._resp = (opts.cut_reply, logging.info)
                path = self.file_obj.name
                self.close()
                if opts.cut_removes:
                    os.remove(path)

        handle_read_event = handle_read  # the stock handler reads through this name

    class CraftedHandler(FTPHandler):
        def respond(self, resp, logfun=logging.debug):
            if resp.startswith("226 Transfer complete") and (opts.final_delay or opts.final_reply):
                final = opts.final_reply or resp
                if opts.final_delay:
                    self.ioloop.call_later(opts.final_delay, FTPHandler.respond, self, final, logfun)
                    return
                resp = final
            FTPHandler.respond(self, resp, logfun)

        def ftp_SIZE(self, path):
            if opts.size_silent:
                return None
            if opts.size_reply:
                self.respond(opts.size_reply)
                return None
            return FTPHandler.ftp_SIZE(self, path)

        def ftp_RETR(self, file):
            if opts.drop_after < 0:
                return FTPHandler.ftp_RETR(self, file)
            try:
                fd = self.run_as_current_user(self.fs.open, file, "rb")
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return None
            self.push_dtp_data(DroppingProducer(fd, self._current_type, self), isproducer=True, file=fd, cmd="RETR")
            return file

    authorizer = DummyAuthorizer()
    authorizer.add_user(opts.user, opts.password, opts.home, perm="elradfmwMT")
    handler = CraftedHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = CraftedFS
    handler.banner = "Orvane crafted FTP server ready."
    handler.auth_failed_timeout = 0
    if opts.raw_names:
        handler.unicode_errors = "surrogateescape"
    if opts.drop_after >= 0:
        handler.use_sendfile = False  # the file goes through the producer that drops
    if opts.cut_upload >= 0:
        handler.dtp_handler = CuttingDTPHandler
    if opts.write_limit:
        handler.dtp_handler = PacedDTPHandler
        PacedDTPHandler.write_limit = opts.write_limit
    # A listing that sleeps or never ends needs a thread per session; the
    # paced data keeps its pace best on the one event loop.
    threaded = opts.list_delay > 0 or opts.endless
    server = (ThreadedFTPServer if threaded else FTPServer)(("127.0.0.1", port), handler)
    print("READY", flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
