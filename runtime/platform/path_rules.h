// The text rules every bundle and save-area name passes before it becomes a path:
// well-formed UTF-8, the path rules' lower-casing, no climbing out of the base with
// "..", and no symbolic link that leads out of it.
#pragma once

#include <string>

// The path rules' lower-casing: code point by code point, A to Z become a to z,
// everything else is re-encoded unchanged. blanksToUnderscore also turns " " into
// "_"; every backslash becomes a slash. No validation: see Path_CheckName.
std::string Path_Normalise(const char* text, bool lowerCase, bool blanksToUnderscore);
// True when a slash- or backslash-separated component of the text is "..".
bool Path_HasParentReference(const char* text);

// The one check of a name given for the bundle or the save area: false (out
// untouched) when the text is not well-formed UTF-8, or when its normalised form
// has a ".." component and parentAllowed is false. Otherwise out is the
// normalised text. The check runs on what the path will hold, not on the bytes
// given, so no spelling of "." or "/" gets past it.
bool Path_CheckName(const char* text, bool lowerCase, bool blanksToUnderscore, bool parentAllowed,
                    std::string* out);

// The path with the symbolic links of its existing part resolved and the part that
// does not exist yet appended as written; "" when that cannot be told (a link loop,
// a dangling link, a directory that cannot be searched).
std::string Path_ResolveExisting(const std::string& path);
// True when path, resolved, is base (resolved) or lies beneath it; "" as base is
// the current directory.
bool Path_StaysInside(const std::string& base, const std::string& path);
