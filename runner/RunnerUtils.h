#pragma once

#include <string>
#include <vector>

#include <QStringList>

namespace quillvane {

// Opens a console for a debugged program that has none (Windows only; elsewhere
// the program's output already goes to the terminal that started it).
void OpenDebugConsole();

// The program's arguments without the program name, as UTF-8.
std::vector<std::string> ReadCommandLineArguments();
// The same rule over a given argument list (the first entry is the program name).
std::vector<std::string> ArgumentsAsUtf8(const QStringList& arguments);

#ifdef _WIN32
// UTF-8 of a wide text; empty when missing or not convertible.
std::string WideToUtf8(const wchar_t* text);
#endif

}  // namespace quillvane
