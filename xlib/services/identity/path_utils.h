#pragma once

#include <string>

// The file name of `p` without its extension: the extension (from the last "." of the file name,
// dot included) is removed at its first occurrence in the name, letters compared without case.
// "dir/app.exe" -> "app", "App.Setup.EXE" -> "App.Setup", "a.exe.exe" -> "a.exe", "name" ->
// "name". Both "/" and "\" end a folder part.
std::string rEXT(const std::string& p);
