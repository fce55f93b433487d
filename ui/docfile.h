// Document files (base/docfile.h), under the form layer's names.
#pragma once
#include "base/docfile.h"

namespace ui {

using base::DocumentCodePage;
using base::DocumentRescue;
using base::EncodeDocumentText;
using base::ReadDocumentFile;
using base::WriteDocumentFile;

}  // namespace ui
