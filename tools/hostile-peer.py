#!/usr/bin/env python3
"""A hostile TCP/IP opponent for the game, on the loopback address only.

It speaks the link's records (a type byte and a big-endian 32-bit value, data records followed by
their payload) and plays one attack against a game that hosts (the peer joins 127.0.0.1) or one
that joins (the peer listens on 127.0.0.1 and the game joins it):

  starve   a window grant of 0, then 12 waiver requests (host) or 4 version messages (guest)
  trickle  a data record that comes in one byte a second

While it starves the game it sends a window request every 50 ms and notes how long each waits for
its grant: the longest wait is how long the game left its peer unheard. It ends when the game closes
the connection or the time given runs out, and prints one line of figures as key=value pairs.
"""
import argparse
import select
import socket
import struct
import sys
import time

DATA, REQUEST, GRANT, KEEPALIVE = 0xFC, 0xFD, 0xFE, 0xFF
BUFFER = 262154
LOOPBACK = "127.0.0.1"


def record(kind, value, payload=b""):
    return struct.pack(">BI", kind, value) + payload


def message(payload):
    return record(DATA, len(payload), payload)


class Peer:
    def __init__(self, sock):
        self.sock = sock
        self.sock.setblocking(False)
        self.inbox = b""
        self.messages = []
        self.grants = []
        self.closed = False
        self.answer_requests = True

    def send(self, data):
        view = memoryview(data)
        while view:
            try:
                sent = self.sock.send(view)
                view = view[sent:]
            except BlockingIOError:
                select.select([], [self.sock], [], 0.05)
            except OSError:
                self.closed = True
                return

    def pump(self, timeout=0.01):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return
        try:
            got = self.sock.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            got = b""
        if not got:
            self.closed = True
            return
        self.inbox += got
        while len(self.inbox) >= 5:
            kind, value = struct.unpack(">BI", self.inbox[:5])
            if kind == DATA:
                if len(self.inbox) < 5 + value:
                    break
                self.messages.append(self.inbox[5:5 + value])
                self.inbox = self.inbox[5 + value:]
                continue
            self.inbox = self.inbox[5:]
            if kind == REQUEST and self.answer_requests:
                self.send(record(GRANT, BUFFER))
            elif kind == GRANT:
                self.grants.append(time.monotonic())

    def wait_for_code(self, code, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end and not self.closed:
            for m in self.messages:
                if m and m[0] == code:
                    return True
            self.pump(0.05)
        return False


def connect(args):
    if args.role == "host":
        # The game hosts: join it.
        end = time.monotonic() + args.connect_limit
        while True:
            try:
                return socket.create_connection((LOOPBACK, args.port), timeout=2)
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.5)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((LOOPBACK, args.port))
    listener.listen(1)
    listener.settimeout(args.connect_limit)
    sock, _ = listener.accept()
    listener.close()
    return sock


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("role", choices=["host", "guest"], help="what the game under attack is")
    parser.add_argument("attack", choices=["starve", "trickle"])
    parser.add_argument("--port", type=int, default=7023)
    parser.add_argument("--limit", type=float, default=90.0, help="seconds the attack may last")
    parser.add_argument("--connect-limit", type=float, default=120.0)
    parser.add_argument("--delay", type=float, default=0.0, help="seconds of honest play first")
    args = parser.parse_args()

    peer = Peer(connect(args))
    # The host greets with its version; the guest is greeted with one.
    if args.role == "host":
        if not peer.wait_for_code(1, 60):
            print("result=no-version")
            return 1

    honest_until = time.monotonic() + args.delay
    while time.monotonic() < honest_until and not peer.closed:
        peer.pump(0.05)
    start = time.monotonic()
    peer.answer_requests = False
    if args.attack == "starve":
        peer.send(record(GRANT, 0))
        if args.role == "host":
            for _ in range(12):
                peer.send(message(bytes([15])))
        else:
            for _ in range(4):
                peer.send(message(bytes([1]) + struct.pack(">I", 103009)))
        trickle = b""
    else:
        trickle = record(DATA, 1000, bytes([19]) * 1000)

    longest = 0.0
    probe_sent = None
    next_byte = start
    last_probe = 0.0
    while not peer.closed and time.monotonic() - start < args.limit:
        now = time.monotonic()
        if trickle and now >= next_byte:
            peer.send(trickle[:1])
            trickle = trickle[1:]
            next_byte = now + 1.0
        # One probe in flight at a time: a request the game answers from its loop. A trickling
        # record takes the stream for itself: no probe may cut into it.
        if args.attack != "trickle" and probe_sent is None and now - last_probe >= 0.05:
            before = len(peer.grants)
            peer.send(record(REQUEST, 0))
            probe_sent, probe_count = now, before
            last_probe = now
        peer.pump(0.01)
        if probe_sent is not None:
            if len(peer.grants) > probe_count:
                longest = max(longest, peer.grants[-1] - probe_sent)
                probe_sent = None
            else:
                longest = max(longest, time.monotonic() - probe_sent)
    ended = time.monotonic() - start
    print(f"role={args.role} attack={args.attack} closed_by_game={int(peer.closed)} "
          f"seconds_to_close={ended:.1f} longest_unheard_ms={longest * 1000:.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
