#pragma once

class qzstring;

// Checks on file names that come from scenery files and peers before they become parts of paths.

// True when a relative file or folder name, joined to a folder, stays inside that folder: not empty, not
// absolute ("/" first), no "\" and no ":" (drive and stream forms), and no ".." that climbs above the start
// once "." and ".." are resolved. Subfolders are allowed.
bool qzscenery_IsInsideFolder(const qzstring& relative);

// The name with every "\" made a "/": sceneries made on Windows separate folders with "\", which is an ordinary
// character in a file name here.
qzstring qzscenery_WithSlashes(const qzstring& relative);

// True when a scenery name, which peers send as well, can name nothing but a definition in a sceneries' folder:
// not empty, and no "/", "\", "..", ":" or control character.
bool qzscenery_IsSafeName(const qzstring& name);
