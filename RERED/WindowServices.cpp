/*
 * Owns the process's single WindowServices instance, created empty on first use.
 */
#include "WindowServices.h"

namespace {
std::unique_ptr<WindowServices>& registered() {
    static std::unique_ptr<WindowServices> services;
    return services;
}
}  // namespace

WindowServices::~WindowServices() = default;

// Destroys the previous instance, so pointers obtained earlier from WindowServicesGet dangle.
void WindowServicesSet(std::unique_ptr<WindowServices> services) { registered() = std::move(services); }

WindowServices* WindowServicesGet() { return registered().get(); }
