#pragma once

#if defined(ORV_BROWSER_BUILD)
#define ORV_BROWSER_API __attribute__((visibility("default")))
#else
#define ORV_BROWSER_API
#endif
