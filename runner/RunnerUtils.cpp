/*
 * Delivers the command line as UTF-8 strings without the program name, from the wide Windows
 * command line or from Qt's argument list elsewhere. On Windows it can also open a console and
 * point the standard streams at it.
 */
#include "runner/RunnerUtils.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <io.h>
#include <iostream>
#endif

namespace quillvane {

#ifdef _WIN32
void OpenDebugConsole() {
    // Fails when the process already has a console; the streams then stay as they are.
    if (!::AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

std::string WideToUtf8(const wchar_t* text) {
    if (text == nullptr)
        return {};
    // The explicit length leaves the terminator out, so the result holds the text alone.
    const int inputLength = static_cast<int>(wcsnlen(text, 32767));
    // This call only measures. Invalid UTF-16, such as a lone surrogate, gives 0 and so an empty
    // result, as does empty text.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputLength, nullptr, 0,
                                             nullptr, nullptr);
    if (length == 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputLength, utf8.data(),
                                                length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

std::vector<std::string> ReadCommandLineArguments() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return {};
    std::vector<std::string> arguments;
    // An argument that cannot be converted stays in the list as an empty string, which keeps the
    // positions of the others.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}
#else
void OpenDebugConsole() {}

std::vector<std::string> ReadCommandLineArguments() {
    return ArgumentsAsUtf8(QCoreApplication::arguments());
}
#endif

std::vector<std::string> ArgumentsAsUtf8(const QStringList& arguments) {
    std::vector<std::string> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.push_back(arguments[i].toUtf8().toStdString());
    return result;
}

}  // namespace quillvane
