#!/usr/bin/env python3
"""The resident program links none of the update's libraries.

    check_resident_links.py EXECUTABLE

The program runs all day; the network, the update document and the release notes belong to the
update program, and the help book's HTML to the help program, which start only when needed. So the resident executable must not name, in the
NEEDED entries of its dynamic section, libcurl, OpenSSL (libssl, libcrypto), tinyxml2 or the
toolkit's HTML and network libraries. The NEEDED entries, what the linker was told, are read
from the file itself. The libraries the loader maps in the end (ldd) are checked too when ldd
can run: one of them brought in by an allowed library costs the same.

Exits 0 when clean, 1 naming each forbidden library, 2 when the executable cannot be read.
"""

import re
import struct
import subprocess
import sys

# Sonames, as the dynamic section spells them.
FORBIDDEN = [
    (re.compile(r"^libcurl(-gnutls|-nss)?\.so"), "libcurl"),
    (re.compile(r"^libssl\.so"), "OpenSSL (libssl)"),
    (re.compile(r"^libcrypto\.so"), "OpenSSL (libcrypto)"),
    (re.compile(r"^libtinyxml2\.so"), "tinyxml2"),
    (re.compile(r"^libwx_gtk\d+u_html"), "the toolkit's HTML library"),
    (re.compile(r"^libwx_baseu_net"), "the toolkit's network library"),
]

DT_NULL, DT_NEEDED, DT_STRTAB = 0, 1, 5
PT_LOAD, PT_DYNAMIC = 1, 2


def needed_entries(path):
    """The NEEDED sonames of an ELF file, read from its program headers and dynamic segment."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF":
        raise ValueError("not an ELF file")
    is64 = data[4] == 2
    end = "<" if data[5] == 1 else ">"
    if is64:
        phoff, = struct.unpack_from(end + "Q", data, 0x20)
        phentsize, phnum = struct.unpack_from(end + "HH", data, 0x36)
        phdr, dyn = end + "IIQQQQQQ", end + "qQ"
    else:
        phoff, = struct.unpack_from(end + "I", data, 0x1C)
        phentsize, phnum = struct.unpack_from(end + "HH", data, 0x2A)
        phdr, dyn = end + "IIIIIIII", end + "iI"
    loads, dynamic = [], None
    for i in range(phnum):
        fields = struct.unpack_from(phdr, data, phoff + i * phentsize)
        if is64:
            p_type, _, p_offset, p_vaddr, _, p_filesz, _, _ = fields
        else:
            p_type, p_offset, p_vaddr, _, p_filesz, _, _, _ = fields
        if p_type == PT_LOAD:
            loads.append((p_vaddr, p_offset, p_filesz))
        elif p_type == PT_DYNAMIC:
            dynamic = (p_offset, p_filesz)
    if dynamic is None:
        return []  # linked statically: it needs nothing

    def file_offset(vaddr):
        for start, offset, size in loads:
            if start <= vaddr < start + size:
                return offset + vaddr - start
        raise ValueError("string table outside the loaded segments")

    needed, strtab = [], None
    step = struct.calcsize(dyn)
    for pos in range(dynamic[0], dynamic[0] + dynamic[1], step):
        tag, value = struct.unpack_from(dyn, data, pos)
        if tag == DT_NULL:
            break
        if tag == DT_NEEDED:
            needed.append(value)
        elif tag == DT_STRTAB:
            strtab = file_offset(value)
    if needed and strtab is None:
        raise ValueError("NEEDED entries without a string table")
    return [data[strtab + n:data.index(b"\0", strtab + n)].decode() for n in needed]


def forbidden_name(soname):
    for pattern, what in FORBIDDEN:
        if pattern.search(soname):
            return what
    return None


def loaded_libraries(path):
    """Sonames the loader maps for the executable (ldd), or None when ldd cannot tell."""
    try:
        out = subprocess.run(["ldd", path], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if out.returncode != 0:
        return None
    return [line.split()[0] for line in out.stdout.splitlines() if "=>" in line]


def main(argv):
    if len(argv) != 2:
        print("usage: check_resident_links.py EXECUTABLE", file=sys.stderr)
        return 2
    path = argv[1]
    try:
        needed = needed_entries(path)
    except (OSError, ValueError, struct.error, IndexError) as error:
        print(f"check_resident_links: cannot read {path}: {error}", file=sys.stderr)
        return 2

    direct = [(name, forbidden_name(name)) for name in needed if forbidden_name(name)]
    for name, what in direct:
        print(f"{path} links {name} ({what}): the update and help programs may, the resident may not")
    loaded = loaded_libraries(path)
    indirect = [name for name in loaded or [] if forbidden_name(name) and name not in needed]
    for name in indirect:
        print(f"{path} maps {name} ({forbidden_name(name)}) through another library: the resident "
              "may not")
    if direct or indirect:
        return 1
    print(f"{path}: {len(needed)} libraries needed, none of the update's"
          + ("" if loaded is None else f"; {len(loaded)} mapped in all"))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except BrokenPipeError:  # its reader went away (| head): nothing more to say
        sys.exit(1)
