#!/usr/bin/env python3
"""A peer written apart from the runner: connects to a framed server on
127.0.0.1, answers the greeting, sends framed messages (one split across
writes), and expects its echo back. Exit status 0 when everything matched."""
import socket
import struct
import sys
import time

CLIENT_PROOF = 0x4F52564C4B575331
SERVER_PROOFS = (0x5356524B, 0x4F4B3231)


def framed(payload):
    return struct.pack("<IIi", 0xDEADC0DE, 12, len(payload)) + payload


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            sys.exit("closed after %d of %d bytes" % (len(data), count))
        data += chunk
    return data


def main():
    port = int(sys.argv[1])
    conn = socket.create_connection(("127.0.0.1", port), timeout=20)
    if read_exactly(conn, 18) != b"KW:Vestra-Connect\0":
        sys.exit("wrong greeting")
    conn.sendall(struct.pack("<QII", CLIENT_PROOF, 16, 0))
    first, second, size = struct.unpack("<III", read_exactly(conn, 12))
    if (first, second) != SERVER_PROOFS or size != 12:
        sys.exit("wrong server answer")
    message = framed(b"from python")
    conn.sendall(message[:7])
    time.sleep(0.05)
    conn.sendall(message[7:] + framed(b"") + framed(b"third"))
    magic, header, length = struct.unpack("<IIi", read_exactly(conn, 12))
    if magic != 0xDEADC0DE or header != 12:
        sys.exit("wrong reply header")
    reply = read_exactly(conn, length)
    if reply != b"echo:from python|third":
        sys.exit("wrong reply %r" % reply)
    conn.close()


main()
