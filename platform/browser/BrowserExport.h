#pragma once

// What liborvbrowser shows to the libraries and programs that use it. The library is
// built with its symbols hidden (orv_hide_symbols); a class or function its
// users need is marked with this.
#define ORV_BROWSER_API __attribute__((visibility("default")))
