#!/usr/bin/python3
"""An independent WebSocket implementation (Debian's python3-websockets) on
one end of a connection whose other end is the runner's.

  ws_library_peer.py client PORT LIMIT  connects to ws://127.0.0.1:PORT/ and
      expects every message echoed back with its type; LIMIT is the server's
      message-size limit (a larger message must be skipped, not echoed).
  ws_library_peer.py server PORT_FILE  serves on a free port, writes the
      port to PORT_FILE and plays its script against one client.

Each step prints a line; the exit status is 0 only when every step held."""
import asyncio
import os
import sys

import websockets

TIMEOUT = 10
# The runner leaves closing the TCP connection to its peer after the closing
# handshake; a short wait keeps the test quick.
CLOSE_WAIT = 2


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


async def expect(ws, wanted, what):
    try:
        got = await asyncio.wait_for(ws.recv(), TIMEOUT)
    except Exception as error:  # noqa: BLE001 - any failure is the test's answer
        fail("%s: nothing received (%r)" % (what, error))
    if got != wanted:
        fail("%s: got %r, wanted %r" % (what, got[:80], wanted[:80]))
    print("ok:", what, flush=True)


async def pinged(ws, data, what):
    waiter = await ws.ping(data)
    try:
        await asyncio.wait_for(waiter, TIMEOUT)
    except Exception as error:  # noqa: BLE001
        fail("%s: no matching pong (%r)" % (what, error))
    print("ok:", what, flush=True)


async def client(port, limit):
    uri = "ws://127.0.0.1:%d/" % port
    async with websockets.connect(uri, ping_interval=None, max_size=None, close_timeout=CLOSE_WAIT) as ws:
        await ws.send("hello")
        await expect(ws, "hello", "text echoed as text")
        await ws.send(b"\x00\x01\xfe\xff")
        await expect(ws, b"\x00\x01\xfe\xff", "binary echoed as binary")
        await ws.send(["frag", "men", "ted"])
        await expect(ws, "fragmented", "fragmented text reassembled")
        await ws.send("m" * 70000)
        await expect(ws, "m" * 70000, "64-bit length frame")
        await pinged(ws, b"beat", "ping answered")
        await ws.send(b"x" * (limit + 1))
        await ws.send("after")
        await expect(ws, "after", "oversized message skipped, next one delivered")
        await ws.close(code=4000, reason="done")
        if ws.close_code != 4000:
            fail("close answered with %r, wanted 4000" % ws.close_code)
        print("ok: close answered", flush=True)


async def serve(port_file):
    done = asyncio.get_running_loop().create_future()

    async def play(ws):
        try:
            await expect(ws, "hello", "client's text")
            await ws.send("welcome")
            await ws.send(["sp", "li", "t"])
            await ws.send(b"\x10\x20")
            await pinged(ws, b"heartbeat", "ping answered by the client")
            await expect(ws, "still here", "client's text after the ping")
            await ws.close(code=4001, reason="bye")
            if ws.close_code != 4001:
                fail("close answered with %r, wanted 4001" % ws.close_code)
            print("ok: close answered", flush=True)
            done.set_result(True)
        except SystemExit as exit_:
            done.set_exception(exit_)

    async with websockets.serve(play, "127.0.0.1", 0, ping_interval=None, close_timeout=CLOSE_WAIT) as server:
        port = server.sockets[0].getsockname()[1]
        with open(port_file + ".tmp", "w") as out:
            out.write(str(port))
        os.rename(port_file + ".tmp", port_file)
        await asyncio.wait_for(done, 30)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "client":
        asyncio.run(client(int(sys.argv[2]), int(sys.argv[3])))
    elif len(sys.argv) == 3 and sys.argv[1] == "server":
        asyncio.run(serve(sys.argv[2]))
    else:
        fail("usage: ws_library_peer.py client PORT LIMIT | server PORT_FILE")


if __name__ == "__main__":
    main()
