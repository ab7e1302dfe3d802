#!/usr/bin/env python3
"""Reads a Windows program's resources back and checks what a player's Windows shows of them.

    resources.py PROGRAM.exe RELEASE

The icon group must hold the icon at 16, 24, 32, 48, 64, 128 and 256 pixels; the version
information must give RELEASE in its fixed part and its strings, with the product name and the
program's own file name; the manifest must ask for per-monitor DPI awareness (v2, with the
per-monitor fallback), the common controls of version 6, long paths and the invoker's rights.
Reads the resources with icoutils (wrestool, icotool). Prints each fault and exits 1 on any.
"""
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

GROUP_ICON, VERSION, MANIFEST = 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def resource(program, kind, raw=True):
    command = ["wrestool", "-x", f"--type={kind}", program]
    if raw:
        command.insert(2, "--raw")
    return subprocess.run(command, check=True, capture_output=True).stdout


def icon_faults(program):
    data = resource(program, GROUP_ICON, raw=False)
    if not data:
        return ["no icon group"]
    with tempfile.TemporaryDirectory() as folder:
        icon = Path(folder) / "icon.ico"
        icon.write_bytes(data)
        listing = subprocess.run(["icotool", "-l", str(icon)], check=True, capture_output=True,
                                 text=True).stdout
    sizes = sorted(int(width) for width in re.findall(r"--width=(\d+)", listing))
    return [] if sizes == ICON_SIZES else [f"icon sizes {sizes}, not {ICON_SIZES}"]


def version_faults(program, release):
    block = resource(program, VERSION)
    faults = []
    at = -1 if not block else block.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
    if at < 0:
        return ["no fixed version information"]
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", block, at)
    numbers = [int(n) for n in re.match(r"(\d+)\.(\d+)\.(\d+)", release).groups()] + [0]
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        found = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        if found != numbers:
            faults.append(f"{name} version {found}, not {numbers}")
    # The strings: UTF-16 keys and values, each ended by a zero and padded to four bytes.
    text = block.decode("utf-16-le", errors="replace")
    strings = {}
    for key in ("FileVersion", "ProductVersion", "ProductName", "FileDescription",
                "OriginalFilename", "LegalCopyright"):
        match = re.search(key + r"\x00+([^\x00]*)\x00", text)
        strings[key] = match.group(1) if match else None
    expected = {"FileVersion": release, "ProductVersion": release,
                "ProductName": "Orvanta Randomizer", "OriginalFilename": Path(program).name}
    for key, value in expected.items():
        if strings[key] != value:
            faults.append(f"{key} is {strings[key]!r}, not {value!r}")
    for key in ("FileDescription", "LegalCopyright"):
        if not strings[key]:
            faults.append(f"no {key}")
    return faults


def manifest_faults(program):
    data = resource(program, MANIFEST)
    if not data:
        return ["no manifest"]
    root = ElementTree.fromstring(data)
    found = {}
    for element in root.iter():
        name = element.tag.split("}")[-1]
        found.setdefault(name, []).append(element)

    def text(name):
        return [(e.text or "").strip() for e in found.get(name, [])]

    faults = []
    if text("dpiAwareness") != ["PerMonitorV2, PerMonitor"]:
        faults.append(f"dpiAwareness {text('dpiAwareness')}")
    if text("dpiAware") != ["true/pm"]:
        faults.append(f"dpiAware {text('dpiAware')}")
    if text("longPathAware") != ["true"]:
        faults.append(f"longPathAware {text('longPathAware')}")
    levels = [e.get("level") for e in found.get("requestedExecutionLevel", [])]
    if levels != ["asInvoker"]:
        faults.append(f"requestedExecutionLevel {levels}")
    controls = [e.get("version") for e in found.get("assemblyIdentity", [])
                if e.get("name") == "Microsoft.Windows.Common-Controls"]
    if controls != ["6.0.0.0"]:
        faults.append(f"common controls {controls}")
    return faults


def main():
    program, release = sys.argv[1:]
    faults = icon_faults(program) + version_faults(program, release) + manifest_faults(program)
    for fault in faults:
        print(f"{Path(program).name}: {fault}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
