// Text conversion and file names (base/strconv.h), under the form layer's names.
#pragma once
#include "base/strconv.h"

namespace ui {

using base::DirectoryExists;
using base::ExtractFileName;
using base::ExtractFilePath;
using base::FileExists;
using base::IntToStr;
using base::Narrow;
using base::ProgramFolder;
using base::StrToIntDef;
using base::Trim;
using base::TryStrToInt;
using base::Widen;

}  // namespace ui
