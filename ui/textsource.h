// Where the programs' user-visible texts come from (base/textsource.h), under
// the form layer's names.
#pragma once
#include "base/textsource.h"

namespace ui {

using base::LoadText;
using base::LoadTextOr;
using base::OpenTextSection;
using base::SectionOpener;
using base::SetSectionOpener;
using base::SetTextSection;
using base::SetTextSource;
using base::TextSection;
using base::TextSource;

}  // namespace ui
