// The error of a document that cannot be read or changed as asked. The
// documents themselves (the host book, the settings, the e-map's pictures)
// are read and written by recorder/hostbook's TBookDocument.
#pragma once
#include "base/xmlerror.h"
