// The JSON description front end: reads a description file (format in
// tools/README.md) into a GameFileBuilder. Every error names the description file,
// the entry and the reason.
#pragma once

#include <string>

#include "tools/builder/builder.h"

namespace orvbuild {

// Fills `out` from the description at `path`; relative paths inside it are taken
// from the description's directory. False with a message on any fault.
bool LoadDescription(const std::string& path, GameFileBuilder& out, std::string& error);

// The same from JSON text; `source_name` names it in messages and `base_dir` resolves
// relative paths.
bool LoadDescriptionText(const std::string& text, const std::string& source_name, const std::string& base_dir,
                         GameFileBuilder& out, std::string& error);

// LoadDescription and build; messages of both steps name the description file.
bool BuildFromDescription(const std::string& path, BuildOutput& out, std::string& error);

}  // namespace orvbuild
