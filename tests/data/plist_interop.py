#!/usr/bin/env python3
"""Property-list peer for the interoperability tests, built on Python's plistlib.

  plist_interop.py describe FILE          prints FILE's value as tagged JSON
  plist_interop.py write FILE binary|xml  writes the fixed sample below
  plist_interop.py rewrite IN OUT binary|xml
                                          reads IN and writes its value again

Tagged JSON: dictionaries and arrays stay JSON objects and arrays; every other value becomes a
string "kind:text" (integers in decimal, reals as the hex of their IEEE double, data in base64,
dates in milliseconds since 1970 rounded to the nearest, UIDs as integers, None as "null").
"""
import base64
import datetime
import json
import plistlib
import struct
import sys

EPOCH = datetime.datetime(1970, 1, 1)


def describe(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, plistlib.UID):
        return "int:%d" % value.data
    if isinstance(value, int):
        return "int:%d" % value
    if isinstance(value, float):
        return "real:" + struct.pack(">d", value).hex()
    if isinstance(value, str):
        return "str:" + value
    if isinstance(value, bytes):
        return "data:" + base64.b64encode(value).decode("ascii")
    if isinstance(value, datetime.datetime):
        micros = (value - EPOCH) // datetime.timedelta(microseconds=1)
        return "date:%d" % ((micros + 500) // 1000)
    if isinstance(value, dict):
        return {key: describe(element) for key, element in value.items()}
    if isinstance(value, list):
        return [describe(element) for element in value]
    raise TypeError("unexpected value %r" % (value,))


def sample():
    shared = ["shared", 1, 2.5]
    nested = "bottom"
    for level in range(40):
        nested = [nested] if level % 2 else {"level": nested}
    return {
        "true": True,
        "false": False,
        "integers": [0, 1, 255, 256, 65535, 65536, 2**32 - 1, 2**32, -1, -255,
                     -2**63, 2**63 - 1, 2**63, 2**64 - 1],
        "reals": [0.0, 0.1, -2.5e-300, 1e300, float("inf"), float("-inf")],
        "strings": ["", "ascii", "caf\u00e9", "\u2713 check", "emoji \U0001F600 pair",
                    "a<b>&c\"d'e", "\u00ff\u0100"],
        "data": bytes(range(256)),
        "empty data": b"",
        "dates": [datetime.datetime(1, 1, 1), datetime.datetime(1970, 1, 1),
                  datetime.datetime(2024, 5, 17, 13, 45, 30, 123000),
                  datetime.datetime(4001, 1, 1)],
        "empty array": [],
        "empty dict": {},
        "nested": nested,
        "shared twice": [shared, shared],
        "key with \u00fcml\u00e4ut": "value",
        "long string": "x" * 1000,
        "long array": list(range(300)),
    }


def main(argv):
    command = argv[1]
    if command == "describe":
        with open(argv[2], "rb") as f:
            print(json.dumps(describe(plistlib.load(f))))
    elif command == "write":
        fmt = plistlib.FMT_BINARY if argv[3] == "binary" else plistlib.FMT_XML
        with open(argv[2], "wb") as f:
            plistlib.dump(sample(), f, fmt=fmt)
    elif command == "rewrite":
        with open(argv[2], "rb") as f:
            value = plistlib.load(f)
        fmt = plistlib.FMT_BINARY if argv[4] == "binary" else plistlib.FMT_XML
        with open(argv[3], "wb") as f:
            plistlib.dump(value, f, fmt=fmt)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
