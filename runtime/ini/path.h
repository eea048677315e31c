#pragma once
// The system names its files the Windows way ("..\dados\diret.tps",
// "vrklumo.INI"), relative to the working folder, and installations spell
// the same file with different cases. This maps such a name to the file on
// disk here.
#include <string>
#include <string_view>

namespace rt::path {

// Maps a Windows-style path to a local one: backslashes become '/', trailing
// blanks (a padded STRING field) are dropped, a drive letter ("C:") is
// dropped, and every component that does not exist with the given case is
// looked up in its folder without regard to case (ASCII and accented Latin-1
// letters). Components that match nothing are kept as given, so the result
// also names a file or folder still to be created. A relative path stays
// relative to the working folder.
std::string resolve(std::string_view windowsPath);

// True when two file names are equal without regard to case.
bool sameName(std::string_view a, std::string_view b);

}  // namespace rt::path
