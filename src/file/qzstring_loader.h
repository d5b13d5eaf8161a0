#pragma once

class qzstring;

// Loads the language file at path (a property file of qzstring_multilanguage_list, any form) and writes
// its translations into the current texts of the matching localised text entries. A record matches the
// first entry not yet translated by this file whose source file, English text and "context:key" equal its
// own exactly; records without a match and records with an empty translation change nothing. False (and
// an error line) when the file cannot be read or is not a property file; no entry changes then.
// Start-up thread only, before the texts are shown.
bool qzstring_loader(const qzstring& path);
