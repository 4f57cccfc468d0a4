"""Builds the release's Debian package with the tree's own debian/ (dpkg-buildpackage), in a
copy of the sources, so that neither the tree given nor an earlier release's files take part."""
import email.utils
import os
import shutil
import subprocess
import time

from apt_repository import PACKAGE, RepositoryError, architecture


def copy_sources(source, folder):
    """The files of SOURCE in FOLDER: those git knows of (committed or not, never ignored ones:
    build folders) when SOURCE is a git work tree, else all of them."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=False)
    inside = subprocess.run(["git", "-C", source, "rev-parse", "--show-prefix"],
                            capture_output=True, text=True, check=False)
    if listing.returncode != 0 or inside.returncode != 0 or inside.stdout.strip():
        shutil.copytree(source, folder, symlinks=True)
        return
    for name in sorted(set(listing.stdout.decode().split("\0")) - {""}):
        path = os.path.join(source, name)
        if not os.path.lexists(path):   # deleted from the tree, not yet from git
            continue
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(path):
            os.symlink(os.readlink(path), target)
        else:
            shutil.copy2(path, target)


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
    if os.path.isdir(work):
        shutil.rmtree(work)
    tree = os.path.join(work, PACKAGE)
    copy_sources(source, tree)
    add_changelog_entry(tree, deb_version, version)
    env = dict(env)
    env.update({name: value for name, value in settings.items() if name.startswith("QUIETLIGHT_")})
    env["QUIETLIGHT_VERSION"] = version
    jobs = os.cpu_count() or 1
    env["DEB_BUILD_OPTIONS"] = "nocheck parallel=%d" % jobs
    if shutil.which("ccache") and os.path.isdir("/usr/lib/ccache"):
        env["PATH"] = "/usr/lib/ccache:" + env.get("PATH", "")
    run_quietly(["dpkg-buildpackage", "-us", "-uc", "-b"], log, "building the Debian package",
                cwd=tree, env=env)
    deb = os.path.join(work, "%s_%s_%s.deb" % (PACKAGE, deb_version.split(":")[-1], architecture()))
    if not os.path.isfile(deb):
        raise RepositoryError("the Debian package build made no %s; see %s" % (os.path.basename(deb), log))
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version"], capture_output=True,
                            text=True, check=False).stdout.split()
    if fields != ["Package:", PACKAGE, "Version:", deb_version]:
        raise RepositoryError("the package built is %s, not %s %s" % (" ".join(fields), PACKAGE, deb_version))
    return deb
