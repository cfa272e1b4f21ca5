// The programs that hold a file open, so that a file the run cannot replace can name who holds it.
#pragma once

#include <string>
#include <vector>

namespace zarvo::install {

// The names of the programs that have the file at `path` open, as the Restart Manager tells them
// (each name once): the name a program gives itself, else its exe's file name. Empty when no
// program holds it or the system cannot say.
std::vector<std::wstring> ProgramsHolding(const std::wstring& path);

}  // namespace zarvo::install
