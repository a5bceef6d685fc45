#!/usr/bin/python3
"""A loopback FTP server for the tests, on Debian's pyftpdlib.

Listens on 127.0.0.1 (or ::1) at a free port, serves one user whose home is the given root,
prints "PORT <n>" once it listens, and runs until it is terminated. With --drop-after N it
cuts the control and data connections abruptly once an upload has received N bytes, the way a
server or a line that goes away mid-transfer does. With --read-limit N it takes upload data at
no more than N bytes a second, a slow line; with --file-size-limit N it cannot write files past
N bytes, a full disk.
"""
import argparse
import io
import resource
import signal
import socket
import struct
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def abort_socket(channel):
    """Closes with a reset rather than an orderly shutdown."""
    try:
        channel.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    channel.close()


def make_dropping_dtp(drop_after):
    class DroppingDTPHandler(DTPHandler):
        def handle_read(self):
            DTPHandler.handle_read(self)
            if self.receive and self.tot_bytes_received >= drop_after:
                command_channel = self.cmd_channel
                self._resp = None
                abort_socket(self)
                abort_socket(command_channel)

        handle_read_event = handle_read

    return DroppingDTPHandler


def make_slow_line_dtp(read_limit):
    class SlowLineDTPHandler(ThrottledDTPHandler):
        def __init__(self, sock, cmd_channel):
            # A small receive buffer keeps the bytes in flight with the sender, as a slow line
            # does, instead of parking megabytes in this end's buffer.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
            super().__init__(sock, cmd_channel)

    SlowLineDTPHandler.read_limit = read_limit
    return SlowLineDTPHandler


class WholeWritesFile(io.FileIO):
    """Writes every byte it is given or fails, and holds none back for its close.

    Through Python's buffered file a full disk is told twice: at the write, and again when
    closing writes out the buffer's rest, which pyftpdlib lets escape before it answers, so
    the client would wait in vain for its 426.
    """

    def write(self, data):
        view = memoryview(data)
        written = 0
        while written < len(view):
            written += super().write(view[written:])
        return written


class FullDiskFS(AbstractedFS):
    def open(self, filename, mode):
        return WholeWritesFile(filename, mode)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--read-limit", type=int, default=-1)
    parser.add_argument("--file-size-limit", type=int, default=-1)
    args = parser.parse_args()

    if args.file_size_limit >= 0:
        # Writes past the limit fail with "File too large" instead of killing the server.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (args.file_size_limit, args.file_size_limit))

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.permit_privileged_ports = True
    handler.banner = "test server ready."
    if args.drop_after >= 0:
        handler.dtp_handler = make_dropping_dtp(args.drop_after)
    elif args.read_limit > 0:
        handler.dtp_handler = make_slow_line_dtp(args.read_limit)
    if args.file_size_limit >= 0:
        handler.abstracted_fs = FullDiskFS

    server = FTPServer((args.host, 0), handler)
    port = server.socket.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    server.serve_forever(timeout=0.5, handle_exit=True)


if __name__ == "__main__":
    main()
