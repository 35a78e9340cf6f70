"""Reads the version resource of a Windows executable, with nothing but the standard library:
the PE headers lead to the resource tree, the tree to RT_VERSION, and that holds a
VS_VERSIONINFO block (a fixed VS_FIXEDFILEINFO, then StringFileInfo tables of UTF-16 strings)."""

import struct
from pathlib import Path

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class NoVersionResource(Exception):
    pass


def version_resource(path):
    """Returns (file_version, product_version, strings) of the first RT_VERSION resource:
    the versions as 4-tuples from VS_FIXEDFILEINFO, the strings as {language block: {key: value}}.
    Raises NoVersionResource when the file has none."""
    data = Path(path).read_bytes()
    return parse_version_info(_resource_data(data, RT_VERSION))


def _resource_data(data, resource_type):
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not resource_size:
        raise NoVersionResource("no resource directory")

    section_table = optional + optional_size
    mapping = []
    for i in range(sections):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from(
            "<IIII", data, section_table + 40 * i + 8)
        mapping.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(rva):
        for start, size, raw in mapping:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    root = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    # Type, then name, then language: the first of each below RT_VERSION.
    node = None
    for name, target in entries(root):
        if name == resource_type and target & 0x80000000:
            node = root + (target & 0x7FFFFFFF)
    if node is None:
        raise NoVersionResource("no RT_VERSION resource")
    for _ in range(2):
        target = next(iter(entries(node)), (None, None))[1]
        if target is None:
            raise NoVersionResource("an empty RT_VERSION directory")
        node = root + (target & 0x7FFFFFFF)
    data_rva, size = struct.unpack_from("<II", data, node)
    start = offset(data_rva)
    return data[start:start + size]


def _align(n):
    return (n + 3) & ~3


def _block(data, at):
    """One block of the version tree: (key, value bytes, value is text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2)
    value_bytes = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = _align(value_at + value_bytes)
    while child < end:
        block = _block(data, child)
        children.append(block)
        child = _align(block[4])
    return key, value, is_text, children, end


def _text(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def parse_version_info(data):
    key, fixed, _, children, _ = _block(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"the version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("no VS_FIXEDFILEINFO")

    def four(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for language, _, _, values, _ in tables:
                strings[language] = {k: _text(v) for k, v, _, _, _ in values}
    return four(file_ms, file_ls), four(product_ms, product_ls), strings
