"""Builds the release's Debian package with the tree's own debian/ (dpkg-buildpackage), in a
copy of the sources kept in the release's build folder: nothing is written into the tree given,
and the next release compiles again only what changed (the version's file), never with a setting
of an earlier release."""
import contextlib
import email.utils
import os
import shutil
import subprocess
import time

from apt_repository import PACKAGE, RepositoryError, architecture


def source_files(source):
    """The files of SOURCE, relative: those git knows of (committed or not, never ignored ones:
    build folders) when SOURCE is the top of a git work tree, else all of them."""
    listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=False)
    inside = subprocess.run(["git", "-C", source, "rev-parse", "--show-prefix"],
                            capture_output=True, text=True, check=False)
    if listing.returncode == 0 and inside.returncode == 0 and not inside.stdout.strip():
        names = set(listing.stdout.decode().split("\0")) - {""}
        return sorted(name for name in names if os.path.lexists(os.path.join(source, name)))
    found = []
    for top, folders, files in os.walk(source):
        folders[:] = [f for f in folders if f != ".git"]
        found += [os.path.relpath(os.path.join(top, name), source) for name in files]
    return sorted(found)


def same_file(a, b):
    if os.path.islink(a) or os.path.islink(b):
        return os.path.islink(a) and os.path.islink(b) and os.readlink(a) == os.readlink(b)
    if not os.path.isfile(b) or os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def sync_sources(source, folder, record):
    """FOLDER holds the files of SOURCE: those that changed are copied, those gone are removed,
    and the others keep their times, so that the build kept in FOLDER compiles again only what
    changed. RECORD lists the files of the last copy."""
    names = source_files(source)
    try:
        with open(record, encoding="utf-8") as f:
            earlier = set(f.read().split("\0")) - {""}
    except FileNotFoundError:
        earlier = set()
    for name in earlier - set(names):
        with contextlib.suppress(FileNotFoundError):
            os.unlink(os.path.join(folder, name))
    for name in names:
        path, target = os.path.join(source, name), os.path.join(folder, name)
        if same_file(path, target):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(target):
            os.unlink(target)
        if os.path.islink(path):
            os.symlink(os.readlink(path), target)
        else:
            shutil.copy2(path, target)
    with open(record, "w", encoding="utf-8") as f:
        f.write("\0".join(names))


def forget_earlier_build(tree):
    """What debhelper keeps of an earlier package build, but its compiled objects: its steps'
    records (so that every step runs again), its staging folders, and the CMake cache (so that
    every setting is this build's, never one an earlier release gave)."""
    debian = os.path.join(tree, "debian")
    for name in os.listdir(debian):
        path = os.path.join(debian, name)
        if name in (".debhelper", "tmp", PACKAGE, "files", "debhelper-build-stamp") or \
                name.endswith((".debhelper.log", ".substvars")):
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)
    for name in os.listdir(tree):
        if name.startswith("obj-"):
            with contextlib.suppress(FileNotFoundError):
                os.unlink(os.path.join(tree, name, "CMakeCache.txt"))


def add_changelog_entry(folder, deb_version, version):
    """A first entry for DEB_VERSION in the copy's debian/changelog (when it has none yet), by
    the maintainer and for the distribution of the entry below it."""
    path = os.path.join(folder, "debian", "changelog")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as error:
        raise RepositoryError("the tree has no readable debian/changelog: %s" % error.strerror) from None
    first = text.split("\n", 1)[0]
    if first.startswith("%s (%s)" % (PACKAGE, deb_version)):
        return
    trailer = next((line for line in text.splitlines() if line.startswith(" -- ")), None)
    try:
        distribution = first.split(")", 1)[1].split(";", 1)[0].strip()
        maintainer = trailer[4:].split("  ", 1)[0]
    except (IndexError, TypeError):
        raise RepositoryError("debian/changelog does not begin with an entry of the Debian form") from None
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH") or time.time())
    entry = ("%s (%s) %s; urgency=medium\n\n  * Quietlight %s.\n\n -- %s  %s\n\n"
             % (PACKAGE, deb_version, distribution, version, maintainer,
                email.utils.formatdate(stamp)))
    with open(path, "w", encoding="utf-8") as f:
        f.write(entry + text)


def build(source, work, version, deb_version, settings, run_quietly, log, env):
    """The package of VERSION built from SOURCE in WORK with the QUIETLIGHT_ settings given
    (debian/rules takes them from the environment); the path of the .deb."""
    if not os.path.isfile(os.path.join(source, "debian", "rules")):
        raise RepositoryError("%s has no debian/rules: no Debian package can be built from it" % source)
    tree = os.path.join(work, PACKAGE)
    os.makedirs(tree, exist_ok=True)
    for name in os.listdir(work):   # what the last package build made beside the tree
        if name != PACKAGE and name != "sources.list":
            path = os.path.join(work, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
    sync_sources(source, tree, os.path.join(work, "sources.list"))
    forget_earlier_build(tree)
    add_changelog_entry(tree, deb_version, version)
    env = dict(env)
    env.update({name: value for name, value in settings.items() if name.startswith("QUIETLIGHT_")})
    env["QUIETLIGHT_VERSION"] = version
    jobs = os.cpu_count() or 1
    env["DEB_BUILD_OPTIONS"] = "nocheck parallel=%d" % jobs
    if shutil.which("ccache") and os.path.isdir("/usr/lib/ccache"):
        env["PATH"] = "/usr/lib/ccache:" + env.get("PATH", "")
    # No clean first: the compiled objects of the last release's package stay.
    run_quietly(["dpkg-buildpackage", "-us", "-uc", "-b", "--no-pre-clean"], log, "building the Debian package",
                cwd=tree, env=env)
    deb = os.path.join(work, "%s_%s_%s.deb" % (PACKAGE, deb_version.split(":")[-1], architecture()))
    if not os.path.isfile(deb):
        raise RepositoryError("the Debian package build made no %s; see %s" % (os.path.basename(deb), log))
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version"], capture_output=True,
                            text=True, check=False).stdout.split()
    if fields != ["Package:", PACKAGE, "Version:", deb_version]:
        raise RepositoryError("the package built is %s, not %s %s" % (" ".join(fields), PACKAGE, deb_version))
    return deb
