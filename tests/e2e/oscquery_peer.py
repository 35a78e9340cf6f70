"""An OSCQuery server for the avatar check's network tests: serves a tree and HOST_INFO over
HTTP on 127.0.0.1 and advertises the service as _oscjson._tcp with Debian's python3-zeroconf.
Run by /usr/bin/python3 (where that module is), inside a private network namespace only:

    oscquery_peer.py TREE_JSON HOST_INFO_JSON INSTANCE ADVERTISED_ADDRESS

Prints "ready PORT" once the service is registered, then serves until standard input closes.
"""

import http.server
import json
import socket
import sys
import threading

from zeroconf import IPVersion, ServiceInfo, Zeroconf


def main():
    tree_path, host_info_path, instance, advertised = sys.argv[1:5]
    tree = open(tree_path, "rb").read()
    host_info = open(host_info_path, "rb").read()
    change = json.dumps(json.loads(tree)["CONTENTS"]["avatar"]["CONTENTS"]["change"]).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            body = {"/?HOST_INFO": host_info, "/": tree, "/avatar/change": change}.get(self.path)
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    zeroconf = Zeroconf(interfaces=["127.0.0.1"], ip_version=IPVersion.V4Only)
    info = ServiceInfo("_oscjson._tcp.local.", f"{instance}._oscjson._tcp.local.",
                       addresses=[socket.inet_aton(advertised)], port=port,
                       server="peer-host.local.", properties={"txtvers": "1"})
    zeroconf.register_service(info)
    print(f"ready {port}", flush=True)
    sys.stdin.read()
    zeroconf.unregister_service(info)
    zeroconf.close()
    server.shutdown()


if __name__ == "__main__":
    main()
