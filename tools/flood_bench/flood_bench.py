#!/usr/bin/env python3
"""Floods a local quarzel-server the ways an attacker would and prints, per flood, the
/health latency seen meanwhile by an ordinary client and the server's memory after it.

Every flood runs against a fresh server process on 127.0.0.1 for a bounded time with a
bounded number of connections; the flooding connections come from other loopback
addresses (127.0.x.y), the /health probe from 127.0.0.1, as a real attacker and a real
player would use different addresses.

Usage: tools/flood_bench/flood_bench.py [--server build/release/bin/quarzel-server]
                                        [--seconds 5] [--only NAME ...]
"""
import argparse
import asyncio
import base64
import http.client
import json
import os
import resource
import secrets
import subprocess
import sys
import tempfile
import threading
import time

MIB = 1024 * 1024


class Server:
    """One quarzel-server child process with its own data folder and log file."""

    def __init__(self, binary, extra_args=(), nofile=None):
        self.folder = tempfile.TemporaryDirectory(prefix="quarzel-flood-")
        self.log_path = os.path.join(self.folder.name, "server.log")
        self.log = open(self.log_path, "wb")
        limit = None if nofile is None else (nofile, nofile)

        def lower_limit():
            if limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, limit)

        self.proc = subprocess.Popen(
            [binary, "--port", "0", "--data", self.folder.name, "--quiet", *extra_args],
            stdout=subprocess.PIPE, stderr=self.log, preexec_fn=lower_limit)
        line = self.proc.stdout.readline().decode()
        if "listening on" not in line:
            raise RuntimeError("quarzel-server did not start: " + line)
        self.port = int(line.rsplit(":", 1)[1])

    def rss_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def alive(self):
        return self.proc.poll() is None

    def log_bytes(self):
        self.log.flush()
        return os.path.getsize(self.log_path)

    def stop(self):
        if self.alive():
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        self.folder.cleanup()


class HealthProbe(threading.Thread):
    """An ordinary client asking /health over and over on one keep-alive connection."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.samples = []
        self.failures = 0
        self.stopping = threading.Event()

    def run(self):
        conn = None
        while not self.stopping.is_set():
            started = time.perf_counter()
            try:
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
                conn.request("GET", "/health")
                response = conn.getresponse()
                response.read()
                if response.status != 200:
                    raise RuntimeError(response.status)
                self.samples.append((time.perf_counter() - started) * 1000)
            except Exception:
                self.failures += 1
                self.samples.append((time.perf_counter() - started) * 1000)
                if conn is not None:
                    conn.close()
                conn = None
            time.sleep(0.01)

    def stop(self):
        self.stopping.set()
        self.join()

    def percentile(self, p):
        if not self.samples:
            return float("nan")
        ordered = sorted(self.samples)
        return ordered[min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))]


def source(i):
    """The i-th flooding address: 127.0.1.0 and up, never 127.0.0.1."""
    return f"127.0.{1 + i // 250}.{1 + i % 250}"


async def open_from(port, index):
    return await asyncio.open_connection("127.0.0.1", port, local_addr=(source(index), 0))


async def read_status(reader, timeout):
    try:
        line = await asyncio.wait_for(reader.readline(), timeout)
    except (asyncio.TimeoutError, ConnectionError):
        return 0
    parts = line.split()
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def close(writer):
    try:
        writer.transport.abort()
    except Exception:
        pass


def ws_frame(text):
    payload = text.encode()
    mask = os.urandom(4)
    n = len(payload)
    head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + n.to_bytes(2, "big"))
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


async def ws_read(reader):
    head = await reader.readexactly(2)
    n = head[1] & 0x7F
    if n == 126:
        n = int.from_bytes(await reader.readexactly(2), "big")
    elif n == 127:
        n = int.from_bytes(await reader.readexactly(8), "big")
    return await reader.readexactly(n)


async def ws_open(port, index, path):
    reader, writer = await open_from(port, index)
    key = base64.b64encode(os.urandom(16)).decode()
    writer.write((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                  f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n").encode())
    status = await read_status(reader, 5)
    if status == 101:
        await reader.readuntil(b"\r\n\r\n")
    return status, reader, writer


class Counts(dict):
    """What a flood counts; `rss` reads the server's RSS in MB, for floods that measure a
    step of their own."""

    rss = staticmethod(lambda: 0.0)

    def add(self, key, by=1):
        self[key] = self.get(key, 0) + by


# ---- the floods -------------------------------------------------------------------------

async def flood_uploads(port, seconds, counts):
    """Unauthenticated 50 MiB picture uploads, 20 at a time, sent as fast as they go."""
    deadline = time.monotonic() + seconds
    chunk = b"\xff" * (256 * 1024)

    async def one(i):
        while time.monotonic() < deadline:
            try:
                reader, writer = await open_from(port, i)
                writer.write(b"PUT /files/avatarPicture/intruder HTTP/1.1\r\nHost: x\r\n"
                             b"Content-Type: image/jpeg\r\nContent-Length: 52428800\r\n\r\n")
                sent = 0
                status_task = asyncio.ensure_future(read_status(reader, seconds + 5))
                while sent < 50 * MIB and not status_task.done() and time.monotonic() < deadline:
                    writer.write(chunk)
                    await writer.drain()
                    sent += len(chunk)
                counts.add("bytes sent", sent)
                status = await asyncio.wait_for(status_task, 5)
                counts.add(f"answered {status}")
                close(writer)
            except (ConnectionError, asyncio.TimeoutError, OSError):
                counts.add("cut off")
                await asyncio.sleep(0.05)

    await asyncio.gather(*(one(i) for i in range(20)))


async def hold_connections(port, seconds, counts, total, make):
    """Opens `total` connections (at most 1,000 opening at once) with `make`, holds them."""
    deadline = time.monotonic() + seconds
    gate = asyncio.Semaphore(1000)
    held = []

    async def one(i):
        async with gate:
            if time.monotonic() >= deadline:
                return
            try:
                writer = await make(i)
                if writer is not None:
                    held.append(writer)
            except (ConnectionError, OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                counts.add("failed to open")

    await asyncio.gather(*(one(i) for i in range(total)))
    await asyncio.sleep(max(0.0, deadline - time.monotonic()))
    for writer in held:
        close(writer)


async def flood_connections(port, seconds, counts):
    """6,000 idle connections from 30 addresses: over both caps."""

    async def make(i):
        reader, writer = await open_from(port, i % 30)
        status = await read_status(reader, 0.3)
        counts.add("refused 503" if status == 503 else ("held" if status == 0 else f"got {status}"))
        return writer

    await hold_connections(port, seconds, counts, 6000, make)


async def flood_silent_websockets(port, seconds, counts):
    """3,000 WebSockets that never send a frame."""

    async def make(i):
        status, _, writer = await ws_open(port, i % 15, "/push")
        counts.add(f"upgrade {status}")
        return writer

    await hold_connections(port, seconds, counts, 3000, make)


async def flood_slow_bodies(port, seconds, counts):
    """1,000 requests whose body starts and then never arrives."""

    async def make(i):
        _, writer = await open_from(port, i % 10)
        writer.write(b"POST /auth/signin HTTP/1.1\r\nHost: x\r\nContent-Length: 10000\r\n\r\n"
                     b"{\"email\":")
        counts.add("started")
        return writer

    await hold_connections(port, seconds, counts, 1000, make)


async def flood_push_devices(port, seconds, counts):
    """Devices that register, follow 32 topics of 128 characters and leave, 1,000 in all."""
    deadline = time.monotonic() + seconds
    gate = asyncio.Semaphore(100)
    topics = ["/topics/" + f"{t:03d}" + "x" * 125 for t in range(32)]

    async def one(i):
        async with gate:
            if time.monotonic() >= deadline:
                return
            try:
                status, reader, writer = await ws_open(port, i % 20, "/push")
                if status != 101:
                    counts.add(f"upgrade {status}")
                    close(writer)
                    return
                writer.write(ws_frame('{"op":"register"}'))
                for topic in topics:
                    writer.write(ws_frame(json.dumps({"op": "subscribe", "topic": topic})))
                for _ in range(len(topics) + 1):
                    await asyncio.wait_for(ws_read(reader), 5)
                counts.add("devices")
                close(writer)
            except (ConnectionError, OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                counts.add("failed")

    await asyncio.gather(*(one(i) for i in range(1000)))


async def flood_auth(port, seconds, counts, action):
    """256 clients at once from 256 addresses, each with a new long e-mail per attempt."""
    deadline = time.monotonic() + seconds

    async def one(i):
        while time.monotonic() < deadline:
            try:
                reader, writer = await open_from(port, i)
                email = secrets.token_hex(120) + "@example.com"  # 252 bytes: as long as allowed
                body = json.dumps({"email": email, "password": "flood-password"}).encode()
                writer.write(f"POST /auth/{action} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                             f"Content-Length: {len(body)}\r\n\r\n".encode() + body)
                status = await read_status(reader, 30)
                counts.add(f"answered {status}")
                close(writer)
            except (ConnectionError, OSError, asyncio.TimeoutError):
                counts.add("failed")
                await asyncio.sleep(0.05)

    await asyncio.gather(*(one(i) for i in range(256)))


async def room_socket(port, index, message=None):
    """A /rooms connection from the index-th address, connected to region eu; `message` is
    sent once the upgrade is answered."""
    status, reader, writer = await ws_open(port, index, "/rooms?region=eu")
    if status != 101:
        close(writer)
        raise ConnectionError(f"upgrade {status}")
    if message is not None:
        writer.write(ws_frame(json.dumps(message)))
    return reader, writer


async def read_ops(reader, seconds, seen, counts):
    """Reads room messages for `seconds`, counting each op; `seen` gets the time of each
    op's first arrival."""
    deadline = time.monotonic() + seconds
    started = time.monotonic()
    while time.monotonic() < deadline:
        try:
            text = await asyncio.wait_for(ws_read(reader), max(0.01, deadline - time.monotonic()))
        except asyncio.TimeoutError:
            return
        except (ConnectionError, asyncio.IncompleteReadError):
            counts.add("reader cut")
            return
        try:
            op = json.loads(text).get("op", "?")
        except ValueError:
            op = "binary"
        counts.add(op)
        seen.setdefault(op, time.monotonic() - started)


def rpc(args):
    return {"op": "rpc", "viewId": 2, "method": "Flood", "target": "others", "args": args}


async def flood_slow_readers(port, seconds, counts):
    """8 rooms of 4: 3 members of each stop reading while the 4th sends 60 KB rpcs at
    90 a second; how soon the sender sees them leave."""
    big = rpc(["x" * 4000] * 15)
    frame = ws_frame(json.dumps(big))

    async def room(r):
        name = f"slow-{r}"
        reader, writer = await room_socket(port, r * 4, {"op": "createRoom", "name": name,
                                                         "maxPlayers": 4})
        silent = []
        for m in range(1, 4):
            _, w = await room_socket(port, r * 4 + m, {"op": "joinRoom", "name": name})
            silent.append(w)
        deadline = time.monotonic() + seconds
        seen = {}
        reading = asyncio.ensure_future(read_ops(reader, seconds + 1, seen, counts))
        await asyncio.sleep(0.3)  # the members are in
        sent = 0
        while time.monotonic() < deadline:
            writer.write(frame)
            sent += 1
            await writer.drain()
            await asyncio.sleep(1 / 90)
        counts.add("rpcs sent", sent)
        await reading
        if "playerLeft" in seen:
            left.append(seen["playerLeft"])
        for w in silent:
            close(w)
        close(writer)

    left = []
    await asyncio.gather(*(room(r) for r in range(8)))
    if left:
        counts["s to the first playerLeft, slowest room"] = round(max(left), 1)


async def flood_stalled_creator(port, seconds, counts):
    """A room's creator stops reading while sockets of other addresses join and send
    bursts of 250 rpcs each, reconnecting; then the creator reads again."""
    _, creator = await room_socket(port, 0, {"op": "createRoom", "name": "stalled",
                                             "maxPlayers": 4})
    creator.transport.pause_reading()
    deadline = time.monotonic() + seconds
    burst = b"".join(ws_frame(json.dumps(rpc(["y" * 200]))) for _ in range(250))

    async def joiner(j):
        while time.monotonic() < deadline:
            try:
                reader, writer = await room_socket(port, 1 + j % 3,
                                                   {"op": "joinRoom", "name": "stalled"})
                writer.write(burst)
                await writer.drain()
                counts.add("bursts")
                await asyncio.sleep(0.2)
                close(writer)
            except (ConnectionError, OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                counts.add("joiner failed")
                await asyncio.sleep(0.1)

    await asyncio.gather(*(joiner(j) for j in range(3)))
    creator.transport.resume_reading()
    await asyncio.sleep(1)
    close(creator)


async def flood_lobby(port, seconds, counts):
    """10,000 listed rooms; 50 sockets of one address each join and leave the lobby 10
    times and read nothing."""
    gate = asyncio.Semaphore(500)
    holders = []

    async def make(i):
        async with gate:
            try:
                reader, writer = await room_socket(port, 1 + i % 60, {
                    "op": "createRoom", "name": f"listed-{i}", "maxPlayers": 2,
                    "properties": {"entryfee": 10, "privateRooom": False},
                    "lobbyProperties": ["entryfee", "privateRooom"]})
                await asyncio.wait_for(ws_read(reader), 10)  # connected
                await asyncio.wait_for(ws_read(reader), 10)  # joinedRoom
                holders.append(writer)
            except (ConnectionError, OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                counts.add("room failed")

    await asyncio.gather(*(make(i) for i in range(10000)))
    counts.add("rooms", len(holders))
    await asyncio.sleep(0.5)
    rooms_rss = counts.rss()
    deadline = time.monotonic() + seconds
    watchers = []
    toggles = b"".join(ws_frame('{"op":"joinLobby"}') + ws_frame('{"op":"leaveLobby"}')
                       for _ in range(10))
    for w in range(50):
        try:
            reader, writer = await room_socket(port, 200)
            writer.transport.pause_reading()
            writer.write(toggles)
            watchers.append(writer)
        except (ConnectionError, OSError, asyncio.TimeoutError):
            counts.add("watcher failed")
    grown = 0.0
    while time.monotonic() < deadline:
        await asyncio.sleep(0.2)
        grown = max(grown, counts.rss() - rooms_rss)
    counts["RSS MB per watcher (peak)"] = round(grown / max(1, len(watchers)), 2)
    for writer in watchers + holders:
        close(writer)


FLOODS = {
    "uploads": ("unauthenticated 50 MiB uploads, 20 at once", flood_uploads, (), None),
    "connections": ("6,000 idle connections from 30 addresses", flood_connections, (), None),
    "descriptors": ("6,000 connections, server limited to 256 descriptors",
                    flood_connections, (), 256),
    "websockets": ("3,000 silent WebSockets", flood_silent_websockets, (), None),
    "slow-bodies": ("1,000 bodies that never arrive", flood_slow_bodies, (), None),
    "push-devices": ("1,000 push devices x 32 topics of 128 chars", flood_push_devices, (), None),
    "sign-ins": ("256 parallel sign-ins, new 252-byte e-mail each",
                 lambda p, s, c: flood_auth(p, s, c, "signin"), (), None),
    "sign-ups": ("256 parallel sign-ups from 256 addresses",
                 lambda p, s, c: flood_auth(p, s, c, "signup"), (), None),
    "slow-readers": ("8 rooms: 3 members stop reading, the 4th sends 60 KB rpcs at 90/s",
                     flood_slow_readers, (), None),
    "stalled-room": ("a creator stops reading, joiners send bursts of 250 rpcs",
                     flood_stalled_creator, (), None),
    "lobby": ("10,000 listed rooms, 50 lobby toggles that read nothing",
              flood_lobby, ("--max-connections", "19000"), None),
}


def run_flood(binary, name, seconds):
    title, flood, args, nofile = FLOODS[name]
    server = Server(binary, args, nofile)
    try:
        time.sleep(0.3)
        rss_before = server.rss_mb()
        log_before = server.log_bytes()
        probe = HealthProbe(server.port)
        probe.start()
        peak = [rss_before]
        sampling = threading.Event()

        def sample():
            while not sampling.wait(0.1):
                if server.alive():
                    peak[0] = max(peak[0], server.rss_mb())

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        counts = Counts()
        counts.rss = server.rss_mb
        started = time.monotonic()
        asyncio.run(asyncio.wait_for(flood(server.port, seconds, counts), seconds + 60))
        took = time.monotonic() - started
        probe.stop()
        sampling.set()
        sampler.join()
        time.sleep(0.5)
        alive = server.alive()
        rss_after = server.rss_mb() if alive else float("nan")
        return {
            "flood": name, "what": title, "seconds": round(took, 1),
            "health_requests": len(probe.samples), "health_failures": probe.failures,
            "health_p50_ms": round(probe.percentile(0.50), 2),
            "health_p99_ms": round(probe.percentile(0.99), 2),
            "health_max_ms": round(max(probe.samples) if probe.samples else float("nan"), 2),
            "rss_before_mb": round(rss_before, 1), "rss_after_mb": round(rss_after, 1),
            "rss_peak_mb": round(peak[0], 1),
            "log_kb": round((server.log_bytes() - log_before) / 1024, 1),
            "alive": alive, "counts": dict(sorted(counts.items())),
        }
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--server", default="build/release/bin/quarzel-server")
    parser.add_argument("--seconds", type=float, default=5.0, help="length of each flood")
    parser.add_argument("--only", nargs="*", choices=sorted(FLOODS), help="run only these")
    parser.add_argument("--json", action="store_true", help="one JSON object per flood")
    options = parser.parse_args()
    if not os.access(options.server, os.X_OK):
        sys.exit(f"build quarzel-server first ({options.server} missing)")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 20000)), hard))
    names = options.only or list(FLOODS)
    if not options.json:
        print(f"{'flood':<13} {'s':>4} {'/health n':>9} {'fail':>4} {'p50 ms':>7} {'p99 ms':>7} "
              f"{'max ms':>7} {'RSS MB before':>13} {'peak':>6} {'after':>6} {'log KB':>7}  counts")
    for name in names:
        row = run_flood(options.server, name, options.seconds)
        if options.json:
            print(json.dumps(row), flush=True)
            continue
        counts = ", ".join(f"{k}: {v}" for k, v in row["counts"].items())
        print(f"{name:<13} {row['seconds']:>4} {row['health_requests']:>9} "
              f"{row['health_failures']:>4} {row['health_p50_ms']:>7} {row['health_p99_ms']:>7} "
              f"{row['health_max_ms']:>7} {row['rss_before_mb']:>13} {row['rss_peak_mb']:>6} "
              f"{row['rss_after_mb']:>6} "
              f"{row['log_kb']:>7}  {'' if row['alive'] else 'SERVER DIED; '}{counts}", flush=True)


if __name__ == "__main__":
    main()
