"""Reading a record and a report page back, independently of trackwatch-report's own code, for
the tests of the report (here and under wine).

The rules are the ones the README gives for the page: a device is an index with its type and
serial texts; a session runs from its start line to its end line (or its last line); stretches
of one state with less than a pixel of the plot between them are drawn as one.
"""

import json
import os
import struct
import subprocess
import zlib
from datetime import datetime
from pathlib import Path
from xml.etree import ElementTree

from harness import BUILD, REPO

REPORT = Path(os.environ.get("TRACKWATCH_REPORT_BIN", BUILD / "trackwatch-report")).resolve()
FIXTURE = REPO / "tests" / "report" / "evening-session.jsonl"
# A record of scripts/demo's own scenario, from which docs/report.png is drawn.
DEMO_RECORD = REPO / "tests" / "report" / "demo-session.jsonl"
DEMO_SCENARIO = REPO / "tools" / "standin-runtime" / "scenarios" / "full-body-demo.txt"

PLOT_X = 400
PLOT_WIDTH = 780
AXIS_HEIGHT = 28
ROW_PITCH = 22
BAR_OFFSET = 3
BAR_HEIGHT = 16

LOST_COLOUR = (0xD9, 0x30, 0x25)
OFF_COLOUR = (0x9A, 0xA0, 0xA6)
SVG = "{http://www.w3.org/2000/svg}"


def run_report(*args, cwd=None, binary=REPORT, wrapper=(), env=None):
    return subprocess.run([*wrapper, str(binary), *map(str, args)], cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)


class Session:
    def __init__(self, start):
        self.start = start  # the start line, as read
        self.moment = datetime.fromisoformat(start["time"])
        self.rows = []      # [index, type, serial, [(t_ms, state)]] in order of appearance
        self.batteries = []  # (row, t_ms, level) in the record's order
        self.end = None
        self.last_ms = 0

    @property
    def length_ms(self):
        return self.end["t_ms"] if self.end else self.last_ms

    def ordered_rows(self):
        return sorted(self.rows, key=lambda row: row[0])  # stable: by index, then appearance

    def spans(self, row, state):
        """(start, end) of each stretch of the row in the state, in milliseconds."""
        spans, current, since = [], "unseen", 0
        for t, s in row[3] + [(self.length_ms, None)]:
            if s == current:
                continue  # a repeated line continues the stretch
            if current == state:
                spans.append((since, t))
            current, since = s, t
        return spans

    def drawn_spans(self, row, state):
        """The stretches as the page draws them: [start, end, spans, total]."""
        ms_per_pixel = max(self.length_ms, 1) / PLOT_WIDTH
        drawn = []
        for start, end in self.spans(row, state):
            if drawn and start - drawn[-1][1] < ms_per_pixel:
                drawn[-1][1] = max(drawn[-1][1], end)
                drawn[-1][2] += 1
                drawn[-1][3] += end - start
            else:
                drawn.append([start, end, 1, end - start])
        return drawn


def read_record(text):
    """The sessions of a record that has no damaged lines."""
    sessions = []
    for line in text.splitlines():
        if not line.strip():
            continue
        event = json.loads(line)
        if event["event"] == "start":
            sessions.append(Session(event))
            at = {}
        elif event["event"] == "device":
            session = sessions[-1]
            key = (event["index"], event["type"], event["serial"])
            row = at.get(event["index"])
            if row is None or (row[0], row[1], row[2]) != key:
                if row is not None:
                    row[3].append((event["t_ms"], "unseen"))
                row = [*key, []]
                session.rows.append(row)
                at[event["index"]] = row
            # Tracking with a result other than Running_OK is drawn apart, as "degraded".
            state = event["state"]
            if state == "tracking" and event.get("result", "Running_OK") != "Running_OK":
                state = "degraded"
            row[3].append((event["t_ms"], state))
            session.last_ms = event["t_ms"]
        elif event["event"] == "battery":
            session = sessions[-1]
            sessions[-1].batteries.append((at[event["index"]], event["t_ms"], event["level"]))
            session.last_ms = event["t_ms"]
        elif event["event"] == "end":
            sessions[-1].end = event
            sessions[-1].last_ms = event["t_ms"]
    return sessions


def device_facts(session, row):
    """What the table's row says of a device: switch-offs, time off, the state at the end, the
    lowest battery level (or None) and the level at each switch-off (None when not known)."""
    offs, levels, previous = 0, [], "unseen"
    for t, state in row[3]:
        if state == "off" and previous in ("tracking", "degraded", "lost"):
            offs += 1
            known = [level for r, bt, level in session.batteries if r is row and bt <= t]
            levels.append(known[-1] if known else None)
        previous = state
    off_ms = sum(end - start for start, end in session.spans(row, "off"))
    end_state = {"unseen": "off", "degraded": "tracking"}.get(previous, previous)
    if row[3] and row[3][-1][1] == "unseen":
        end_state = "off"
    own = [level for r, _, level in session.batteries if r is row]
    return offs, off_ms, end_state, min(own) if own else None, levels


def newest_first(sessions):
    return sorted(sessions, key=lambda s: s.moment, reverse=True)


def page_timelines(html):
    """Each session's SVG element of the page, parsed as XML."""
    timelines = []
    at = html.find("<svg ")
    while at >= 0:
        end = html.index("</svg>", at) + len("</svg>")
        timelines.append(ElementTree.fromstring(html[at:end]))
        at = html.find("<svg ", end)
    return timelines


def drawn_rects(svg, css_class):
    """[data-device, start, end, spans, total] of every rect of the class, in page order."""
    return [[int(r.get("data-device")), int(r.get("data-start-ms")), int(r.get("data-end-ms")),
             int(r.get("data-spans")), int(r.get("data-total-ms"))]
            for r in svg.iter(SVG + "rect") if r.get("class") == css_class]


def expected_rects(session, css_class):
    return [[row[0], *span] for row in session.ordered_rows()
            for span in session.drawn_spans(row, css_class)]


def png_text(path):
    """The tEXt chunks of a PNG as {keyword: text}."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, texts = 8, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"tEXt":
            keyword, _, text = body.partition(b"\0")
            texts[keyword.decode("latin-1")] = text.decode("latin-1")
        elif kind == b"IEND":
            break
    return texts


def with_png_text(data, texts):
    """The PNG's bytes with tEXt chunks for `texts` right after its header chunk."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    header_end = 8 + 12 + struct.unpack(">I", data[8:12])[0]
    chunks = b""
    for keyword, text in texts.items():
        body = keyword.encode("latin-1") + b"\0" + text.encode("latin-1")
        chunks += (struct.pack(">I", len(body)) + b"tEXt" + body
                   + struct.pack(">I", zlib.crc32(b"tEXt" + body)))
    return data[:header_end] + chunks + data[header_end:]


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG, decoded with zlib."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
