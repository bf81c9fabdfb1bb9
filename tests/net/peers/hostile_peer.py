"""A peer of another ENet stack, played against our host on 127.0.0.1.

silent PORT COUNT SECONDS   opens COUNT connections that never join, keeps
                            them serviced for SECONDS and prints how many the
                            host still held at the end.
flood PORT LINES SECONDS    joins, then sends LINES chat lines of 210
                            characters within SECONDS (fewer if the host drops
                            it first) and prints how many went out and
                            whether the host dropped it.
Every loop is bounded in count and time.
"""
import struct
import sys
import time

import enet

APPLICATION = bytes([0x4B, 0x56, 0x32, 0x53, 0x49, 0x4D, 0x1C, 0x43,
                     0x94, 0x3B, 0x0E, 0x15, 0x10, 0x19, 0x43, 0x01])
VERSION = 2


def service(host, ms):
    event = host.service(ms)
    while event.type != enet.EVENT_TYPE_NONE:
        yield event
        event = host.service(0)


def silent(port, count, seconds):
    host = enet.Host(None, count, 2, 0, 0)
    peers = [host.connect(enet.Address(b"127.0.0.1", port), 2) for _ in range(count)]
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for _ in service(host, 10):
            pass
    held = sum(1 for p in peers if p.state == enet.PEER_STATE_CONNECTED)
    print("held", held, flush=True)


def flood(port, lines, seconds):
    host = enet.Host(None, 1, 2, 0, 0)
    peer = host.connect(enet.Address(b"127.0.0.1", port), 2)
    joined = False
    end = time.monotonic() + 5
    while not joined and time.monotonic() < end:
        for event in service(host, 10):
            if event.type == enet.EVENT_TYPE_CONNECT:
                peer.send(0, enet.Packet(struct.pack("<BI", 1, VERSION) + APPLICATION + b"Flooder\0",
                                         enet.PACKET_FLAG_RELIABLE))
            elif event.type == enet.EVENT_TYPE_RECEIVE and event.packet.data[:1] == b"\x02":
                joined = True
    if not joined:
        print("sent 0 dropped 0", flush=True)
        return
    text = b"x" * 210
    frame = struct.pack("<BIB", 6, 0, 0) + struct.pack("<II", 1007000, 0) + text + b"\0"
    sent = 0
    dropped = False
    start = time.monotonic()
    while sent < lines and not dropped and time.monotonic() - start < seconds:
        # Spread evenly over the time given.
        due = int(lines * (time.monotonic() - start) / seconds) + 1
        while sent < min(due, lines):
            peer.send(0, enet.Packet(frame, enet.PACKET_FLAG_RELIABLE))
            sent += 1
        for event in service(host, 1):
            if event.type == enet.EVENT_TYPE_DISCONNECT:
                dropped = True
    end = time.monotonic() + 3
    while not dropped and time.monotonic() < end:
        for event in service(host, 10):
            if event.type == enet.EVENT_TYPE_DISCONNECT:
                dropped = True
    print("sent", sent, "dropped", 1 if dropped else 0, flush=True)


if __name__ == "__main__":
    mode, port, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    {"silent": silent, "flood": flood}[mode](port, count, seconds)
