/*
 * Turns the exception being handled, or one fixed case, into a RuntimeError value.
 */
#include "RuntimeError.h"

RuntimeError CurrentError() {
    try {
        // Rethrows the exception being handled, so call this only inside a catch block; with none
        // in flight the program terminates.
        throw;
    } catch (const RuntimeError& e) {
        return e;
    } catch (const std::exception& e) {
        return RuntimeError(Err::InvalidProcedureCall, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Unknown failure"));
    }
}

RuntimeError ObjectNotSetError() {
    return RuntimeError(Err::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
}
