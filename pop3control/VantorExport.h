/*
 * Keeps marked classes linkable from outside a library built with hidden symbols.
 */
#pragma once

#define VANTOR_API __attribute__((visibility("default")))
