"""The avatar check's search and reads against real peers: tests/avatar/oscquery_probe (one
search round, then GET /?HOST_INFO, / and /avatar/change of each service found, or of the one
named) with Debian's python3-zeroconf as the responder, a responder of our own that answers as
others do (piecemeal by unicast, or only by multicast to the group), and HTTP servers that
answer well or badly.

Multicast is sent only in a private network namespace holding nothing but its own loopback
(tests/e2e/netns-run); the module is skipped where it is not in one.
"""

import http.server
import json
import os
import socket
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

import harness

HERE = Path(__file__).resolve().parent
PROBE = Path(os.environ.get("OSCQUERY_PROBE_BIN", harness.BUILD / "tests" / "oscquery_probe"))
SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's zeroconf is
MDNS_GROUP = "224.0.0.251"
MDNS_PORT = 5353


def setUpModule():
    problem = harness.multicast_problem()
    if problem:
        raise unittest.SkipTest(problem)
    for command in (["ip", "link", "set", "lo", "multicast", "on"],
                    ["ip", "route", "replace", "224.0.0.0/4", "dev", "lo"]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise unittest.SkipTest(f"{' '.join(command)}: {done.stderr.strip()}")


def avatar_tree(avatar_id="avtr_0f9e8d7c-6b5a-4321-9876-543210fedcba", extra=()):
    """A tree as the avatar application serves it, nested by CONTENTS."""
    def node(path, contents=None, **fields):
        n = {"FULL_PATH": path, "ACCESS": 3, **fields}
        if contents is not None:
            n["CONTENTS"] = contents
        return n

    def parameter(name, tag):
        value = False if tag in "TF" else 0
        return node(f"/avatar/parameters/{name}", TYPE=tag, VALUE=[value])

    ours = {"LeftFoot": parameter("OSClstrk/LeftFoot", "T"),
            "LeftFootBattery": parameter("OSClstrk/LeftFootBattery", "f")}
    parameters = {"OSClstrk": node("/avatar/parameters/OSClstrk", ours, TYPE="i", VALUE=[0]),
                  "VelocityX": parameter("VelocityX", "f")}
    for name, tag in extra:
        parameters[name] = parameter(name, tag)
    return node("/", {
        "avatar": node("/avatar", {
            "change": node("/avatar/change", TYPE="s", VALUE=[avatar_id]),
            "parameters": node("/avatar/parameters", parameters),
        }),
        "chatbox": node("/chatbox", {}),
    })


HOST_INFO = {"NAME": "Stand-in App", "OSC_IP": "127.0.0.1", "OSC_PORT": 9000,
             "OSC_TRANSPORT": "UDP", "EXTENSIONS": {"ACCESS": True, "VALUE": True}}


def probe(*args, timeout=60):
    done = subprocess.run([str(PROBE), *map(str, args)], capture_output=True, text=True,
                          timeout=timeout)
    assert done.returncode == 0, done.stderr
    return [json.loads(line) for line in done.stdout.splitlines()]


def search_until_found(*also_local, rounds=5):
    """Search rounds of 1.5 s until one finds a service: a loaded machine's responder may miss
    one round."""
    for _ in range(rounds):
        lines = probe("search", 1500, *also_local)
        if lines != [{"done": 0}]:
            return lines
    return lines


def expected_reads(tree):
    parameters = tree["CONTENTS"]["avatar"]["CONTENTS"]["parameters"]["CONTENTS"]
    avatar_id = tree["CONTENTS"]["avatar"]["CONTENTS"]["change"]["VALUE"][0]
    count = 2 + len(parameters)  # the Int OSClstrk's own two, and each of the others
    ours = [["OSClstrk/LeftFoot", "T"], ["OSClstrk/LeftFootBattery", "f"], ["OSClstrk", "i"]]
    ours += [[name, p["TYPE"]] for name, p in parameters.items()
             if name.lower().startswith("osclstrk") and name != "OSClstrk"]
    return [
        {"host_info": {"name": HOST_INFO["NAME"], "osc_ip": "127.0.0.1", "osc_port": 9000,
                       "osc_transport": "UDP"}},
        {"tree": {"has_avatar_parameters": True, "avatar_id": avatar_id,
                  "parameter_count": count, "ours": ours}},
        {"avatar_id": avatar_id},
    ]


class TreeServer:
    """HTTP/1.1 on 127.0.0.1 answering as the avatar application does, chunked for the tree."""

    def __init__(self, tree):
        body = {"/?HOST_INFO": json.dumps(HOST_INFO).encode(), "/": json.dumps(tree).encode(),
                "/avatar/change": json.dumps(
                    tree["CONTENTS"]["avatar"]["CONTENTS"]["change"]).encode()}

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                data = body.get(self.path)
                if data is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                if self.path == "/":
                    self.send_header("Transfer-Encoding", "chunked")
                    self.end_headers()
                    for at in range(0, len(data), 1000):
                        piece = data[at:at + 1000]
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.write(b"0\r\n\r\n")
                else:
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def dns_name(name):
    return b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0"


def dns_record(name, rtype, data, ttl=120):
    return dns_name(name) + struct.pack(">HHIH", rtype, 0x8001, ttl, len(data)) + data


def read_questions(message):
    """(name, type, class) of each question of an uncompressed query."""
    count = struct.unpack(">H", message[4:6])[0]
    at, questions = 12, []
    for _ in range(count):
        labels = []
        while message[at]:
            labels.append(message[at + 1:at + 1 + message[at]].decode())
            at += 1 + message[at]
        rtype, rclass = struct.unpack(">HH", message[at + 1:at + 5])
        at += 5
        questions.append((".".join(labels), rtype, rclass))
    return questions


class Responder:
    """A multicast DNS responder of our own for one service at 127.0.0.1:`port`.

    "piecemeal" answers each question alone, by unicast to the port it came from (the SRV and
    A records only when asked for); "multicast" answers only to the group on port 5353, with
    SRV and A in the additional section."""

    def __init__(self, port, mode, instance="Ours"):
        self.port, self.mode, self.instance = port, mode, instance
        self.queries = []  # (source port, questions)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        self.sock.bind(("", MDNS_PORT))
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                             socket.inet_aton(MDNS_GROUP) + socket.inet_aton("127.0.0.1"))
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                             socket.inet_aton("127.0.0.1"))
        self.sock.settimeout(0.1)
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def records(self, rtype):
        full = f"{self.instance}._oscjson._tcp.local"
        if rtype == 12:
            return dns_record("_oscjson._tcp.local", 12, dns_name(full))
        if rtype == 33:
            return dns_record(full, 33, struct.pack(">HHH", 0, 0, self.port) +
                              dns_name("ours-host.local"))
        return dns_record("ours-host.local", 1, socket.inet_aton("127.0.0.1"))

    def _run(self):
        while not self._stop:
            try:
                message, (host, port) = self.sock.recvfrom(9000)
            except socket.timeout:
                continue
            except OSError:
                return
            if message[2] & 0x80:
                continue  # an answer, ours or another's
            questions = read_questions(message)
            self.queries.append((port, questions))
            if self.mode == "piecemeal":
                for _, rtype, _ in questions:
                    answer = struct.pack(">HHHHHH", 0, 0x8400, 0, 1, 0, 0) + self.records(rtype)
                    self.sock.sendto(answer, (host, port))
            elif any(rtype == 12 for _, rtype, _ in questions):
                answer = struct.pack(">HHHHHH", 0, 0x8400, 0, 1, 0, 2) + self.records(12) + \
                    self.records(33) + self.records(1)
                self.sock.sendto(answer, (MDNS_GROUP, MDNS_PORT))

    def close(self):
        self._stop = True
        self._thread.join()
        self.sock.close()


class Search(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-oscquery-"))

    def start_zeroconf_peer(self, tree, advertised="127.0.0.1", instance="Stand-in App"):
        if subprocess.run([SYSTEM_PYTHON, "-c", "import zeroconf"],
                          capture_output=True).returncode != 0:
            self.skipTest(f"{SYSTEM_PYTHON} has no zeroconf: install python3-zeroconf (scripts/setup)")
        (self.dir / "tree.json").write_text(json.dumps(tree))
        (self.dir / "host_info.json").write_text(json.dumps(HOST_INFO))
        peer = subprocess.Popen(
            [SYSTEM_PYTHON, str(HERE / "oscquery_peer.py"), self.dir / "tree.json",
             self.dir / "host_info.json", instance, advertised],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(peer.stdout.close)
        self.addCleanup(peer.wait, 30)
        self.addCleanup(peer.stdin.close)
        ready = peer.stdout.readline().split()
        self.assertEqual(ready[:1], ["ready"], "the peer did not start")
        return int(ready[1])

    def test_finds_the_zeroconf_service_and_reads_it(self):
        tree = avatar_tree(extra=[("OSCLstrk/LeftFoot", "T"), ("osclstrkWaist", "i")])
        port = self.start_zeroconf_peer(tree)
        lines = search_until_found()
        self.assertEqual(lines[0], {"service": {"instance": "Stand-in App", "host": "127.0.0.1",
                                                "port": port}})
        self.assertEqual(lines[1:], expected_reads(tree) + [{"done": 1}])

    def test_a_service_elsewhere_is_not_used_unless_named(self):
        self.start_zeroconf_peer(avatar_tree(), advertised="192.0.2.7")
        # Heard once named, so the round without the name hears it too, and drops it.
        lines = search_until_found("192.0.2.7")
        self.assertEqual(lines[0]["service"]["host"], "192.0.2.7")
        self.assertEqual(probe("search", 1500), [{"done": 0}])

    def test_responders_that_answer_piecemeal_or_only_to_the_group(self):
        tree = avatar_tree()
        server = TreeServer(tree)
        self.addCleanup(server.close)
        for mode in ("piecemeal", "multicast"):
            with self.subTest(mode):
                responder = Responder(server.port, mode)
                try:
                    lines = search_until_found()
                finally:
                    responder.close()
                self.assertEqual(lines[0], {"service": {"instance": "Ours", "host": "127.0.0.1",
                                                        "port": server.port}})
                self.assertEqual(lines[1:], expected_reads(tree) + [{"done": 1}])
                # Asked from a port of its own, for unicast answers; then for what was missing.
                ports = {port for port, _ in responder.queries}
                self.assertNotIn(MDNS_PORT, ports)
                asked = [q for _, questions in responder.queries for q in questions]
                self.assertIn(("_oscjson._tcp.local", 12, 0x8001), asked)
                if mode == "piecemeal":
                    self.assertIn(("Ours._oscjson._tcp.local", 33, 0x8001), asked)
                    self.assertIn(("ours-host.local", 1, 0x8001), asked)

    def test_a_round_with_nothing_there_ends_in_time(self):
        started = time.monotonic()
        self.assertEqual(probe("search", 1500), [{"done": 0}])
        self.assertLess(time.monotonic() - started, 10)


class BadServer:
    """A TCP server on 127.0.0.1 that answers every connection with `answer(connection)`."""

    def __init__(self, answer):
        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                self.request.settimeout(10)
                try:
                    self.request.recv(4096)
                    answer(self.request)
                except OSError:
                    pass

        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def send(data):
    return lambda connection: connection.sendall(data)


def never_answer(connection):
    time.sleep(4)


def drip(connection):
    connection.sendall(b"HTTP/1.1 200 OK\r\n\r\n[")
    for _ in range(60):
        connection.sendall(b"0,")
        time.sleep(0.1)


def hundred_megabytes(connection):
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[")
    piece = b"0," * 32768
    for _ in range(100 * 1024 * 1024 // len(piece)):
        connection.sendall(piece)


class Reads(unittest.TestCase):
    def test_each_fault_of_a_server_is_one_short_reason(self):
        ok = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n"
        cases = [
            ("garbage", send(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" * 50),
             "bad HTTP: no status line"),
            ("an error status", send(b"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"),
             "HTTP status 503"),
            ("a close without a word", send(b""), "closed the connection before answering"),
            ("a close mid-body", send(ok % 100 + b"{\"NAME\":"), "closed the connection mid-answer"),
            ("bad JSON", send(ok % 5 + b"{oops"), "bad JSON at byte 2"),
            ("too deep", send(ok % 200 + b"[" * 100 + b"]" * 100), "JSON nested deeper than 64"),
            ("no answer", never_answer, "no complete answer within 2 s"),
            ("an endless answer", drip, "no complete answer within 2 s"),
            ("100 MB", hundred_megabytes, "answer larger than 8 MB"),
        ]
        for what, answer, reason in cases:
            with self.subTest(what):
                server = BadServer(answer)
                try:
                    started = time.monotonic()
                    lines = probe("read", f"127.0.0.1:{server.port}")
                    elapsed = time.monotonic() - started
                finally:
                    server.close()
                self.assertEqual(lines, [{"failed": read, "reason": reason}
                                         for read in ("host_info", "tree", "avatar_id")] +
                                 [{"done": 1}])
                self.assertLess(elapsed, 3 * 2 + 10, "each read is bounded to 2 s")

    def test_a_tree_without_avatar_and_a_refused_connection(self):
        server = BadServer(send(b"HTTP/1.0 200 OK\r\n\r\n{\"CONTENTS\":{\"other\":{}}}"))
        self.addCleanup(server.close)
        lines = probe("read", f"127.0.0.1:{server.port}")
        self.assertEqual(lines[1], {"failed": "tree", "reason": "its tree has no /avatar"})
        self.assertIn("host_info", lines[0])  # any object is a HOST_INFO
        self.assertEqual(lines[2], {"failed": "avatar_id", "reason": "no avatar id in /avatar/change"})

        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        port = closed.getsockname()[1]
        closed.close()
        self.assertEqual(probe("read", f"127.0.0.1:{port}")[0],
                         {"failed": "host_info", "reason": "cannot connect"})


if __name__ == "__main__":
    unittest.main()
