"""The site's signed apt repository, changed so that it is always whole.

Layout below the repository folder (SITE/apt):
  pool/main/q/quietlight/NAME.deb           every package released, kept for downgrades
  dists/stable/Release, InRelease, Release.gpg
  dists/stable/main/binary-ARCH/Packages, Packages.gz
  quietlight-archive-keyring.gpg            the signing key's public half, for Signed-By

A release adds its package to the pool under a name no earlier release used, makes the
complete new dists/ beside the old one (indexed by apt-ftparchive, signed by gpg) and then
exchanges the two folders in one rename(2): whoever reads the repository, and whatever moment
the tool is stopped at, sees the old indexes with their signature or the new ones with theirs.
"""
import contextlib
import ctypes
import gzip
import os
import re
import shutil
import subprocess
import tempfile

SUITE = "stable"
COMPONENT = "main"
PACKAGE = "quietlight"
KEYRING = "quietlight-archive-keyring.gpg"
POOL = os.path.join("pool", COMPONENT, PACKAGE[0], PACKAGE)
# Names of what an interrupted release can leave in the repository folder; the next one
# removes them.
NEW_DISTS = ".dists-new"
TEMPORARY = ".update-"


class RepositoryError(Exception):
    """What went wrong, in one line, for the tool's failure path."""


def run(command, what, data=None, cwd=None, env=None):
    try:
        done = subprocess.run(command, input=data, capture_output=True, check=False, cwd=cwd, env=env)
    except FileNotFoundError:
        raise RepositoryError("the %s command is not installed" % command[0]) from None
    if done.returncode != 0:
        # gpg's words on its own new home say nothing about what failed.
        said = [line for line in done.stderr.decode(errors="replace").splitlines()
                if not re.match(r"gpg: (keybox '.*' created|Total number processed)", line)]
        raise RepositoryError("%s failed: %s" % (what, " ".join(said).strip()))
    return done.stdout


def debian_version(version):
    """Our version (already checked: major.minor.patch, optionally a blank and Beta or RCn) as
    the package's version, ordered by dpkg as the program orders ours: a pre-release label
    follows a tilde, which sorts before the end of the string, so 1.0.0~beta < 1.0.0~rc1 <
    1.0.0; the Debian revision is always 1."""
    numbers, _, label = version.partition(" ")
    return numbers + ("~" + label.lower() if label else "") + "-1"


def architecture():
    return run(["dpkg", "--print-architecture"], "dpkg --print-architecture").decode().strip()


def newer(a, b):
    """Whether the Debian version A sorts after B for dpkg."""
    try:
        return subprocess.run(["dpkg", "--compare-versions", a, "gt", b], check=False).returncode == 0
    except FileNotFoundError:
        raise RepositoryError("the dpkg command is not installed") from None


# ------------------------------------------------------------------ the signing key

@contextlib.contextmanager
def gpg_home():
    """A GnuPG home of its own, and its agent ended on the way out."""
    home = tempfile.mkdtemp(prefix="quietlight-gpg-")
    try:
        yield home
    finally:
        with contextlib.suppress(OSError, subprocess.SubprocessError):
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True,
                           check=False, timeout=10)
        shutil.rmtree(home, ignore_errors=True)


def gpg(home, *args, data=None, what="gpg"):
    return run(["gpg", "--homedir", home, "--batch", "--no-tty", "--pinentry-mode", "loopback",
                "--passphrase", "", *args], what, data=data)


def keygen(folder):
    """Makes the repository's signing key: FOLDER/repo-key.asc (private, mode 0600) and
    FOLDER/KEYRING (its public half). Returns the fingerprint."""
    private = os.path.join(folder, "repo-key.asc")
    if os.path.exists(private):
        raise RepositoryError("%s exists already; not overwriting a key" % private)
    os.makedirs(folder, exist_ok=True)
    with gpg_home() as home:
        gpg(home, "--quick-gen-key", "Quietlight apt repository", "ed25519", "sign", "never",
            what="making the key")
        fingerprint = fingerprint_of(home)
        secret = gpg(home, "--armor", "--export-secret-keys", fingerprint, what="exporting the key")
        public = gpg(home, "--export", fingerprint, what="exporting the public key")
    old = os.umask(0o077)
    try:
        with open(private, "wb") as out:
            out.write(secret)
    finally:
        os.umask(old)
    with open(os.path.join(folder, KEYRING), "wb") as out:
        out.write(public)
    return fingerprint


def fingerprint_of(home):
    listing = gpg(home, "--with-colons", "--list-secret-keys", what="listing the key").decode()
    prints = [line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:")]
    return prints[0] if prints else None


class SigningKey:
    """The secret key in the file PATH (an exported OpenPGP key without a passphrase), loaded
    into a home of its own for as long as the object is open."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        try:
            with open(self.path, "rb") as f:
                secret = f.read()
        except OSError as error:
            raise RepositoryError("cannot read the repository key %s: %s"
                                  % (self.path, error.strerror)) from None
        self._home = gpg_home()
        self.home = self._home.__enter__()
        try:
            gpg(self.home, "--import", data=secret, what="reading the repository key %s" % self.path)
            listing = gpg(self.home, "--with-colons", "--list-secret-keys").decode()
            keys = [line for line in listing.splitlines() if line.startswith("sec:")]
            if len(keys) != 1:
                raise RepositoryError("%s holds %d secret keys; give one OpenPGP secret key"
                                      % (self.path, len(keys)))
            self.fingerprint = fingerprint_of(self.home)
            self.public = gpg(self.home, "--export", self.fingerprint)
            # A key that cannot sign (one with a passphrase, say) is refused before the build.
            self.sign(b"Quietlight\n")
        except BaseException:
            self._home.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self._home.__exit__(*exc)

    def sign(self, release):
        """The clear-signed InRelease and the detached Release.gpg of the Release text."""
        sign = ["--local-user", self.fingerprint, "--digest-algo", "SHA512"]
        what = "signing with the repository key %s" % self.path
        inrelease = gpg(self.home, *sign, "--clearsign", data=release, what=what)
        detached = gpg(self.home, *sign, "--armor", "--detach-sign", data=release, what=what)
        return inrelease, detached


# ------------------------------------------------------------------ reading the repository

def listed(root, field):
    """The values of FIELD (Version, Filename) of the package in the repository's indexes now
    (none when there is no repository yet)."""
    values = []
    dists = os.path.join(root, "dists", SUITE, COMPONENT)
    if not os.path.isdir(dists):
        return values
    for arch in sorted(os.listdir(dists)):
        index = os.path.join(dists, arch, "Packages")
        try:
            with open(index, encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            continue
        except (OSError, UnicodeDecodeError) as error:
            raise RepositoryError("cannot read %s: %s; not changing the repository"
                                  % (index, getattr(error, "strerror", error))) from None
        package = None
        for line in text.splitlines():
            if line.startswith("Package:"):
                package = line.split(":", 1)[1].strip()
            elif line.startswith(field + ":") and package == PACKAGE:
                values.append(line.split(":", 1)[1].strip())
    return values


def check_newer(root, version):
    """Refuses a Debian VERSION that apt would not take as newer than every one listed."""
    for old in listed(root, "Version"):
        if not newer(version, old):
            raise RepositoryError("version %s is not newer than %s, listed in the apt repository "
                                  "%s: apt would not take it as an upgrade" % (version, old, root))


def check_keyring(root, key):
    """Refuses a key whose public half is not the keyring the site already publishes: apt
    clients that hold that keyring would refuse every index signed with another key."""
    path = os.path.join(root, KEYRING)
    try:
        with open(path, "rb") as f:
            published = f.read()
    except FileNotFoundError:
        return
    except OSError as error:
        raise RepositoryError("cannot read %s: %s" % (path, error.strerror)) from None
    if published != key.public:
        with gpg_home() as home:
            gpg(home, "--import", data=published, what="reading %s" % path)
            theirs = gpg(home, "--with-colons", "--list-keys").decode()
        if key.fingerprint not in theirs:
            raise RepositoryError("the repository key %s is not the one whose public half the site "
                                  "publishes in %s: apt would refuse the repository"
                                  % (key.path, path))


# ------------------------------------------------------------------ changing it

_libc = ctypes.CDLL(None, use_errno=True)
_RENAME_EXCHANGE = 2
_AT_FDCWD = -100


def exchange(a, b):
    """Swaps the folders A and B in one step (renameat2 RENAME_EXCHANGE)."""
    if _libc.renameat2(_AT_FDCWD, os.fsencode(a), _AT_FDCWD, os.fsencode(b), _RENAME_EXCHANGE) != 0:
        number = ctypes.get_errno()
        raise OSError(number, os.strerror(number), a, None, b)


def sync_tree(folder):
    """Every file and folder below FOLDER on disk."""
    for top, _, files in os.walk(folder, topdown=False):
        for name in files:
            fd = os.open(os.path.join(top, name), os.O_RDONLY)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
        fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)


def write_file(path, data, mode=0o644):
    with open(path, "wb") as out:
        out.write(data)
        out.flush()
        os.fsync(out.fileno())
    os.chmod(path, mode)


def check_writable(root):
    """Refuses, before anything is built, a repository folder that cannot be made or written."""
    for command in ("apt-ftparchive", "dpkg-buildpackage", "dpkg-deb"):
        if not shutil.which(command):
            raise RepositoryError("the %s command is not installed: it makes the Debian package and "
                                  "its repository" % command)
    parent = root
    while not os.path.lexists(parent):
        parent = os.path.dirname(parent)
    if not os.path.isdir(parent):
        raise RepositoryError("cannot write the apt repository %s: %s is not a folder" % (root, parent))
    try:
        fd, probe = tempfile.mkstemp(dir=parent, prefix=".probe-")
        os.close(fd)
        os.unlink(probe)
    except OSError as error:
        raise RepositoryError("cannot write the apt repository in %s: %s"
                              % (parent, error.strerror)) from None


class Update:
    """One release's change of the repository at ROOT: prepare() adds the package to the pool and
    makes the new indexes beside the old ones (the repository as it was, only a file more in
    its pool); switch() puts them in place; undo() takes a switch back; finish() removes what
    is left over. STOP is called with the name of each step, for the tests of interruptions."""

    def __init__(self, root, deb, key, stop=lambda point: None):
        self.root, self.deb, self.key, self.stop = root, deb, key, stop
        self.arch = architecture()
        self.pooled = None
        self.switched = False
        self.new = os.path.join(root, NEW_DISTS)
        self.created = False
        self.keyring = None
        self.dists = os.path.join(root, "dists")

    def remove_leftovers(self):
        """What an interrupted release left: its new indexes, its temporary files and its
        package, which no index names (it would be published by the next release otherwise)."""
        shutil.rmtree(self.new, ignore_errors=True)
        named = {os.path.normpath(name) for name in listed(self.root, "Filename")}
        for folder in (self.root, os.path.join(self.root, POOL)):
            if os.path.isdir(folder):
                for name in os.listdir(folder):
                    path = os.path.join(folder, name)
                    unnamed = (folder != self.root and name.endswith(".deb")
                               and os.path.join(POOL, name) not in named)
                    if name.startswith(TEMPORARY) or unnamed:
                        os.unlink(path)

    def prepare(self):
        # Under the lock: a repository another release made meanwhile is not this one's.
        self.created = not os.path.lexists(self.root)
        os.makedirs(self.root, exist_ok=True)
        self.remove_leftovers()
        check_keyring(self.root, self.key)
        pool = os.path.join(self.root, POOL)
        os.makedirs(pool, exist_ok=True)
        target = os.path.join(pool, os.path.basename(self.deb))
        fd, temp = tempfile.mkstemp(dir=pool, prefix=TEMPORARY)
        os.close(fd)
        try:
            shutil.copyfile(self.deb, temp)
            os.chmod(temp, 0o644)
            fd = os.open(temp, os.O_RDONLY)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
            # The name holds the version, newer than every listed one: no index names it yet.
            os.replace(temp, target)
        except BaseException:
            with contextlib.suppress(FileNotFoundError):
                os.unlink(temp)
            raise
        self.pooled = target
        self.stop("pooled")

        binary = os.path.join(self.new, SUITE, COMPONENT, "binary-" + self.arch)
        os.makedirs(binary)
        packages = run(["apt-ftparchive", "--arch", self.arch, "packages", POOL],
                       "indexing the apt repository", cwd=self.root)
        write_file(os.path.join(binary, "Packages"), packages)
        write_file(os.path.join(binary, "Packages.gz"), gzip.compress(packages, mtime=0))
        suite = os.path.join(self.new, SUITE)
        release = run(["apt-ftparchive",
                       "-o", "APT::FTPArchive::Release::Origin=Quietlight",
                       "-o", "APT::FTPArchive::Release::Label=Quietlight",
                       "-o", "APT::FTPArchive::Release::Suite=" + SUITE,
                       "-o", "APT::FTPArchive::Release::Codename=" + SUITE,
                       "-o", "APT::FTPArchive::Release::Architectures=" + self.arch,
                       "-o", "APT::FTPArchive::Release::Components=" + COMPONENT,
                       "release", "."], "making the apt repository's Release", cwd=suite)
        inrelease, detached = self.key.sign(release)
        write_file(os.path.join(suite, "Release"), release)
        write_file(os.path.join(suite, "InRelease"), inrelease)
        write_file(os.path.join(suite, "Release.gpg"), detached)
        sync_tree(self.new)
        # The keyring of the same key (check_keyring): publishing it changes nothing for apt.
        keyring = os.path.join(self.root, KEYRING)
        if not os.path.exists(keyring):
            fd, temp = tempfile.mkstemp(dir=self.root, prefix=TEMPORARY)
            os.close(fd)
            write_file(temp, self.key.public)
            os.replace(temp, keyring)
            self.keyring = keyring
        self.stop("indexed")

    def switch(self):
        """The new indexes in place in one rename."""
        if os.path.isdir(self.dists):
            exchange(self.new, self.dists)
        else:
            os.rename(self.new, self.dists)
        self.switched = True
        fd = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
        self.stop("switched")

    def undo(self):
        """The repository as it was: the old indexes back, the new package out of the pool."""
        if self.switched:
            if os.path.isdir(self.new):
                exchange(self.new, self.dists)
            else:
                os.rename(self.dists, self.new)
            self.switched = False
        for made in (self.pooled, self.keyring):
            if made:
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(made)
        self.pooled = self.keyring = None
        if self.created:   # made by this release: nothing in it is anyone else's
            shutil.rmtree(self.root, ignore_errors=True)

    def finish(self):
        shutil.rmtree(self.new, ignore_errors=True)
