#pragma once
// Replacing a file so that a crash or a full disk at any moment leaves either the old file or
// the new one, whole.

#include <string>

// Replaces the file at `path` with `bytes`. When `path` is a symbolic link, the link stays and
// its target is replaced (people keep their settings in a dotfiles folder and link them).
// The bytes go to a fresh temporary file in the target's folder, which is flushed to disk and
// renamed over the target; the folder is flushed too. The old file is never removed first.
// A file that existed keeps its permission bits; a new one gets the process's default.
// On failure the old file is untouched, no temporary file remains, and `error` (when given)
// holds a one-line reason naming the file.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                           std::string* error = nullptr);

// The file that writing `path` would replace: `path` itself, or the target of the symbolic
// link(s) at `path`, made absolute against the link's folder.
std::string ResolveWriteTarget(const std::string& path);
