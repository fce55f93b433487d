// INI files (base/inifile.h).
#pragma once
#include "base/inifile.h"
#include "ui/classes.h"
