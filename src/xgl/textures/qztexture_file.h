#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzstring_path;
class qztexture;

// Reading texture files into texture records: ".ttx" property files, ".basis" files and ".bmp" bitmaps with
// an optional "_trans.bmp" alpha companion. Called by qztexturecache::LoadTexture on the loading thread with
// the texture's lock held; every failure is logged under "qzxgl". Names and paths are taken as given, so a
// relative one is relative to the working directory (the data folder when the program runs).

// The path with its extension (behind the last "." that lies behind the last "/" and is not the first unit)
// replaced by the given one; a path without an extension gets it appended.
qzstring_path qzstring_ReplaceExtension(const qzstring_path& path, const char* extension);

// The first of name.ttx, name.basis, name.bmp (in place of the name's own extension, which is never tried as
// such) that exists and holds at least one byte, each spelt exactly or else in any ASCII letter case
// (qzsysfile_FindPathIgnoringCase); path is the spelling on disk. A .basis file gives way to a .bmp of the same
// name while the build has no Basis transcoder. Separators are normalised first; false, without a log line, for
// a name shorter than 5 characters or when no candidate exists.
bool qztexture_ResolveFileName(const qzstring_path& name, qzstring_path& path);

// A ".ttx" file into the texture; its name becomes the path. The pixel data must hold the levels its sizes,
// type and level count describe.
bool qztexture_LoadTtx(const qzstring_path& path, qztexture& texture);

// Basis Universal data needs its transcoder, which this build lacks: both refuse with a log line.
bool qztexture_LoadBasis(const qzstring_path& path, qztexture& texture);
bool qztexture_DecodeBasisData(const qzstring_path& name, const qzlist<uint8_t>& bytes, qzlist<uint8_t>& pixels,
                               int32_t& width, int32_t& height, int32_t& type);

// A 24- or 32-bit bitmap as RGBA (components in R, G, B, A order). A 24-bit one takes its alpha from the first
// component of the companion beside it (folder/name_trans.bmp) when that has the same size, else 255.
bool qztexture_LoadBmp(const qzstring_path& path, qztexture& texture, bool bottomRowFirst);
