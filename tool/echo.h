// The file layer's echo of outside text in a message, by the names the tool's code uses.
#pragma once

#include "files/echo.h"

namespace tool {

using files::Echo;
using files::OneSafeLine;

}  // namespace tool
