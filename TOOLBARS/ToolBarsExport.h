/*
 * Defines the macro that marks symbols as visible outside the shared library.
 */
#pragma once

#define TROV_TOOLBARS_API __attribute__((visibility("default")))
