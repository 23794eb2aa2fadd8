/*
 * Makes marked symbols visible outside their library when ORV_SMTP_BUILD is defined.
 */
#pragma once

#if defined(ORV_SMTP_BUILD)
/* Overrides -fvisibility=hidden, which would otherwise hide the symbol. */
#define ORV_SMTP_API __attribute__((visibility("default")))
#else
#define ORV_SMTP_API
#endif
