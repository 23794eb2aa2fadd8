/*
 * Exports the marked functions while ORV_RICHTEXT_BUILD is defined; otherwise expands to nothing.
 */
#pragma once

#if defined(ORV_RICHTEXT_BUILD)
#define ORV_RICHTEXT_API __attribute__((visibility("default")))
#else
#define ORV_RICHTEXT_API
#endif
