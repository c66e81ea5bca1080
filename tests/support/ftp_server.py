#!/usr/bin/python3
"""A loopback FTP server for the upload tests (pyftpdlib).

Prints "PORT <n>" once it listens on 127.0.0.1 (on a free port), then serves until killed.
--tls CERT KEY   FTP with explicit TLS (AUTH TLS), control and data channels protected
--refuse NAME    answers 550 to every STOR and RNTO of a file named NAME, and adds a line
                 "refused NAME" to the file --events names
--drop BYTES     closes the connection (control and data) in the middle of the first upload
                 that brings more than BYTES bytes
--stall BYTES    stops reading each upload that brings more than BYTES bytes, its partial file
                 kept on disk and no answer given (a server whose disk is full)
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--refuse", default="")
    parser.add_argument("--drop", type=int, default=0)
    parser.add_argument("--stall", type=int, default=0)
    parser.add_argument("--events", default="")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    base = TLS_FTPHandler if args.tls else FTPHandler
    dropped = []
    stalled = []

    class Dtp(TLS_DTPHandler if args.tls else DTPHandler):
        def readable(self):
            # A client may start the data channel's TLS handshake before its STOR reaches the
            # server; pyftpdlib would take those early bytes for a closed connection.
            if args.tls and not self.receive and not self._initialized:
                return self._ssl_accepting
            return super().readable()

        def handle_read_event(self):
            super().handle_read_event()
            if self.receive and args.drop and not dropped:
                if self.tot_bytes_received > args.drop:
                    dropped.append(True)
                    self.cmd_channel.close()
                    self.close()
            if self.receive and args.stall and self not in stalled:
                if self.tot_bytes_received > args.stall:
                    stalled.append(self)
                    self.file_obj.flush()
                    self.del_channel()  # never read again, never answered

    class Handler(base):
        def _refused(self, path):
            if args.refuse and os.path.basename(path) == args.refuse:
                if args.events:
                    with open(args.events, "a") as events:
                        events.write("refused %s\n" % args.refuse)
                self.respond("550 Refused by the test server.")
                return True
            return False

        def ftp_STOR(self, file, mode="w"):
            if not self._refused(file):
                return super().ftp_STOR(file, mode)

        def ftp_RNTO(self, path):
            if not self._refused(path):
                return super().ftp_RNTO(path)

    Handler.dtp_handler = Dtp
    Handler.authorizer = authorizer
    Handler.passive_ports = None
    if args.tls:
        Handler.certfile = args.tls[0]
        Handler.keyfile = args.tls[1]
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
