#pragma once
#include <string>

namespace morl {

// The readme the dialog shows: "morl.txt" in the current folder when there is one there (as
// the Windows saver does), else the installed one. Installed, it lives at
// data_from_program/morl.txt, a path relative to the folder of the program itself, so a build
// tree with the same layout finds its own copy. No program path (the system does not tell):
// "morl.txt" all the same.
std::string ChooseReadme(bool current_folder_has_one, const std::string& program, const std::string& data_from_program);

// ChooseReadme for this process: the current folder looked at, the program's path as the
// system reports it (/proc/self/exe, links resolved).
std::string FindReadme(const std::string& data_from_program);

}  // namespace morl
