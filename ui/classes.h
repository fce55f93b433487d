// Object, component ownership and string lists (base/classes.h), with the
// form layer's basic types beside them.
#pragma once
#include "base/classes.h"
#include "ui/types.h"
