// Conversions between the programs' ANSI texts and the wide texts of COM.
#pragma once
#include <string>

namespace base {

std::wstring Widen(const std::string& s, unsigned codePage = 0);   // 0: the ANSI code page
std::string Narrow(const std::wstring& s, unsigned codePage = 0);
std::string IntToStr(long long v);
// Decimal text to integer; false when the text is not a whole decimal number
// (leading and trailing blanks are allowed, as the platform's own conversion does).
bool TryStrToInt(const std::string& s, int& out);
int StrToIntDef(const std::string& s, int def);
std::string Trim(const std::string& s);
std::string ExtractFilePath(const std::string& path);   // up to and including the last '\' or '/'
std::string ExtractFileName(const std::string& path);
std::string ProgramFolder();                             // folder of the running executable, with '\'
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

}  // namespace base
