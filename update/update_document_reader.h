#pragma once
// Reading the update document: <root> holds <update version="..." signature="..."> entries,
// newest first, each with its notes in one element per language (<en>, <fr>).

#include "update/update_document.h"
#include "update/update_result.h"

// Reads the document in the file at `path` into `document`: the entries newer than
// `runningVersion`, down to the first that is not (or has no version), with their notes in
// `languageCode`. NewerVersions or NothingNewer; Unreadable for a file that cannot be read,
// is not XML, or has no <root> with an <update> entry (`document` is then left empty).
UpdateResult ReadUpdateDocument(const wxString& path, const wxString& languageCode,
                                const wxString& runningVersion, UpdateDocument& document);
