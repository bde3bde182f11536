#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets for the small readers of outside
input (version reply, version record, account text, hotkey text, command line)
into seeds/<target>/: good inputs and the edge cases the unit tests know.

Run it again after changing it; the seeds are small and committed."""

import base64
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_seeds(target, seeds):
    out = os.path.join(HERE, "seeds", target)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as seed:
            seed.write(data)


# Version reply: one byte that shapes the pieces the body arrives in, then the body.
def version_reply_seeds():
    bodies = {
        "zero": b"0",
        "minus-one": b"-1",
        "empty": b"",
        "five-digits": b"12345",
        "six-digits": b"123456",
        "negative-seven-digits": b"-1234567",
        "negative-zero": b"-0000000",
        "address": b"http://127.0.0.1:8610/files/korvane?v=1.0.0.9&x=1",
        "blanks-before-address": b"  \t http://127.0.0.1:8610/a b/korvane",
        "nul-inside": b"http://127.0.0.1/\x00rest",
        "not-utf8": b"http://127.0.0.1/\xff\xfe\xc3(\xe2\x82",
        "longer-than-kept": b"http://127.0.0.1/" + b"A" * 1100,
        "clamped-number": b"  -99999999999999999999",
    }
    return {name + ".bin": bytes([index * 37 % 256]) + body
            for index, (name, body) in enumerate(bodies.items())}


# Version record: small 64-bit little-endian ELF files with a ".kvversion" section.
RECORD = (b"KVVERSION1\0Translation\0080403a8\0"
          b"080403a8/FileVersion\0" b"1.0.0.9\0080403a8/ProductVersion\0" b"1.0.0.9\0\0")


def section(name, kind, offset, size):
    return struct.pack("<IIQQQQIIQQ", name, kind, 0, 0, offset, size, 0, 0, 1, 0)


def elf(record, names_last=True, text_first=False):
    """Header, section names, record, then the section table."""
    names = b"\0.shstrtab\0.kvversion\0.text\0"
    body = bytearray(64)
    names_at = len(body)
    body += names
    record_at = len(body)
    body += record
    while len(body) % 8:
        body += b"\0"
    table_at = len(body)
    sections = [section(0, 0, 0, 0)]
    if text_first:
        sections.append(section(22, 1, 0, 0))
    sections.append(section(11, 1, record_at, len(record)))
    names_section = section(1, 3, names_at, len(names))
    if names_last:
        sections.append(names_section)
        names_index = len(sections) - 1
    else:
        sections.insert(1, names_section)
        names_index = 1
    for entry in sections:
        body += entry
    header = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9)
    header += struct.pack("<HHIQQQIHHHHHH", 2, 0x3E, 1, 0, 0, table_at, 0, 64, 0, 0, 64,
                          len(sections), names_index)
    body[0:64] = header
    return bytes(body)


def version_record_seeds():
    good = elf(RECORD)
    return {
        "record.elf": good,
        "names-first.elf": elf(RECORD, names_last=False, text_first=True),
        "record-without-end.elf": elf(RECORD[:-9]),
        "not-a-record.elf": elf(b"KVVERSION2\0a\0b\0\0"),
        "cut-in-table.elf": good[:-40],
        "32-bit.elf": good[:4] + b"\x01" + good[5:],
        "translation-listed-again.elf": elf(b"KVVERSION1\0Translation\0" + b"a " * 60 +
                                            b"\0a/FileVersion\0" + b"9" * 40 + b"\0\0"),
    }


# Account text: an even first byte takes the rest as the stored value, an odd
# one as the account bytes that the target encodes itself.
def account_text_seeds():
    def stored(text):
        return b"\0" + text

    def account(data, every=0):
        return bytes([every * 2 + 1]) + data

    return {
        "empty.bin": stored(b""),
        "name.bin": stored(base64.b64encode(b"player01")),
        "password-unpadded.bin": stored(b"cGFzc3dvcmQ"),
        "with-line-breaks.bin": stored(b"cGFz\r\nc3dv\r\ncmQ="),
        "fill-inside.bin": stored(b"QQ==QQ=="),
        "nul-inside.bin": stored(base64.b64encode(b"ab\0cd")),
        "too-long.bin": stored(base64.b64encode(b"x" * 1030)),
        "not-utf8.bin": stored(base64.b64encode(b"\xff\xfe\xc3(")),
        "chinese-name.bin": account("玩家一号".encode()),
        "limit.bin": account(b"y" * 1023),
        "over-limit.bin": account(b"z" * 1024, every=76),
    }


# Hotkey text: the shipped values and the edge cases of the format.
HOTKEYS = ["Ctrl+Shift+A", "Shift+Ctrl+A", "F10", "F11", "0", "ctrl+a", "Alt+Alt+X", "Ctrl+",
           "Ctrl++", "A+Ctrl", "Win+A", "", "F13", "Alt+Num+", "Ctrl+Shift+Alt+NumDel",
           "+Shift+F5", "Shift+PageDown", "Ctrl+\\"]

# Command lines: every form of the grammar and its edge cases.
COMMAND_LINES = [
    "", "1", "-d", "-d C:\\x.exe", "-dC:\\x.exe", "-d ", "-d /home/a b/kovr/korvane",
    "-d\u00e9/p", "-d x -u", "-u", "/opt/korvane -u", "-u x -u", "-u /home/a b/korvane",
    "-ux/korvane", "-U x", "-frameWnd=1234 -gameurl=http://h/p?a=1",
    "-frameWnd=1234 -gameurl=http://h/a b c", "-frameWnd=77 ", "-frameWnd=1234",
    "-gameurl=x -frameWnd=1234 ", "-frameWnd=0x10 ", "-frameWnd=0 -gameurl=http://h/",
    "-frameWnd=12ab -gameurl=u", "-frameWnd=-5 ", "-frameWnd=\t42 ", "-frameWnd= -gameurl=u",
    "-frameWnd=3 -gameurl=a-gameurl=b", "-frameWnd=99999999999999999999999 ",
    "-frameWnd=-99999999999999999999999 ",
]


def main():
    write_seeds("version_reply_fuzz", version_reply_seeds())
    write_seeds("version_record_fuzz", version_record_seeds())
    write_seeds("account_text_fuzz", account_text_seeds())
    write_seeds("hotkey_fuzz", {"%02d.txt" % i: text.encode() for i, text in enumerate(HOTKEYS)})
    write_seeds("command_line_fuzz",
                {"%02d.txt" % i: text.encode() for i, text in enumerate(COMMAND_LINES)})


if __name__ == "__main__":
    main()
