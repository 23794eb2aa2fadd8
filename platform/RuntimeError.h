#pragma once

#include "ErrorNumbers.h"
#include "Export.h"

#include <QString>
#include <exception>
#include <string>
#include <utility>

// A run-time failure as the program reports it: a number and a description.
// Procedures that trap failures catch this type (and std::exception) and hand
// it to the error log.
class ORV_PLATFORM_API RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString description)
        : m_number(number), m_description(std::move(description)),
          m_what(m_description.toStdString()) {}

    int Number() const { return m_number; }
    const QString& Description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

// "Object variable or With block variable not set": a reference used
// before it was set.
ORV_PLATFORM_API RuntimeError ObjectNotSetError();

// Turns any exception in flight into a RuntimeError (for logging).
ORV_PLATFORM_API RuntimeError CurrentError();

// Pass-over mode: runs one statement; a failing statement is skipped.
// Returns true when the statement ran to its end.
template <class F>
bool PassOver(F&& statement) noexcept {
    try {
        statement();
        return true;
    } catch (...) {
        return false;
    }
}

// Pass-over mode for a test: a test whose evaluation fails counts as met.
template <class F>
bool PassOverTest(F&& test) noexcept {
    try {
        return static_cast<bool>(test());
    } catch (...) {
        return true;
    }
}
