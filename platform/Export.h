/*
 * Exports marked classes from the library when ORV_PLATFORM_BUILD is defined.
 */
#pragma once

#if defined(ORV_PLATFORM_BUILD)
#define ORV_PLATFORM_API __attribute__((visibility("default")))
#else
#define ORV_PLATFORM_API
#endif
