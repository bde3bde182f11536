#!/usr/bin/env python3
"""Writes the seed signature files of the minisign fuzz target into
seeds/minisign_fuzz/: valid signatures (both kinds) by the target's fixed key,
one by another key id, damaged ones, and a public key line.

It signs with libsodium through ctypes, with the key pair the target derives
from the same seed. Run it again after changing it; the seeds are small and
committed."""

import base64
import ctypes
import ctypes.util

from make_reader_seeds import write_seeds

CONTENT = b"korvane fuzz content\n"
SEED = bytes((i * 3 + 1) & 0xFF for i in range(32))
KEY_ID = bytes(0xA0 + i for i in range(8))

sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
assert sodium.sodium_init() >= 0
public = ctypes.create_string_buffer(32)
secret = ctypes.create_string_buffer(64)
sodium.crypto_sign_seed_keypair(public, secret, SEED)


def sign(message):
    signature = ctypes.create_string_buffer(64)
    sodium.crypto_sign_detached(signature, None, message, ctypes.c_ulonglong(len(message)), secret)
    return signature.raw


def blake2b(message):
    digest = ctypes.create_string_buffer(64)
    sodium.crypto_generichash(digest, ctypes.c_size_t(64), message,
                              ctypes.c_ulonglong(len(message)), None, ctypes.c_size_t(0))
    return digest.raw


def signature_file(prehashed, key_id=KEY_ID, comment=b"timestamp:1765500000\tfile:fuzz"):
    signed = sign(blake2b(CONTENT) if prehashed else CONTENT)
    algorithm = b"ED" if prehashed else b"Ed"
    global_signature = sign(signed + comment)
    return (b"untrusted comment: signature from minisign secret key\n" +
            base64.b64encode(algorithm + key_id + signed) + b"\n" +
            b"trusted comment: " + comment + b"\n" + base64.b64encode(global_signature) + b"\n")


def main():
    prehashed = signature_file(True)
    write_seeds("minisign_fuzz", {
        "prehashed.minisig": prehashed,
        "plain.minisig": signature_file(False),
        "crlf.minisig": prehashed.replace(b"\n", b"\r\n"),
        "other-key-id.minisig": signature_file(True, key_id=bytes(8)),
        "empty-comment.minisig": signature_file(True, comment=b""),
        "cut.minisig": prehashed[: len(prehashed) // 2],
        "public-key.txt": base64.b64encode(b"Ed" + KEY_ID + public.raw) + b"\n",
    })


if __name__ == "__main__":
    main()
