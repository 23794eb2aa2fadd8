#pragma once

// The folder of the shared library (or executable) that holds a given
// address: a library finds its own folder from the address of one of its
// functions. No closing "/".

#include "Export.h"

#include <QString>

ORV_PLATFORM_API QString ModuleFolderOf(const void* addressInModule);
