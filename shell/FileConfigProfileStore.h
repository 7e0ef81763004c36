#pragma once
// The settings store of the program: a wxFileConfig file in the user's config
// folder ($XDG_CONFIG_HOME/pictoravell/pictoravell.conf), or at the path in
// $PICTORAVELL_CONFIG. Section names keep their spelling; a '\' in a section
// ("Batch Scripts\name") becomes a '/' group separator. String values come
// back byte for byte, also paths that are not UTF-8 (see EscapeSettingValue).

#include <memory>
#include <string>

#include "base/Profile.h"

// The file the program keeps its settings in.
std::string GetSettingsFilePath();

// A value as the file holds it: wxFileConfig's escapes ("\\", "\n", "\r",
// "\t", "\"", quotes around a value that starts with a space or a quote),
// and "\xHH" for each byte that is not part of valid UTF-8 (and NUL).
// Valid UTF-8 is written as wxFileConfig always wrote it, and "\x" never
// appeared in a value it wrote, so older files read as they did.
std::string EscapeSettingValue(const std::string& value);
// The value back from the file's text: UnescapeSettingValue(EscapeSettingValue(v)) == v.
std::string UnescapeSettingValue(const std::string& text);

// A store over that file (or the given path); written back by Flush and on destruction.
std::unique_ptr<IProfileStore> MakeFileConfigProfileStore(const std::string& path = GetSettingsFilePath());
