/*
 * Keeps one unowned, program-wide pointer to the registered services object.
 */
#include "MainWindowServices.h"

namespace {
MainWindowServices* g_current = nullptr;
}  // namespace

MainWindowServices::~MainWindowServices() {
    // Destroying an older object must not clear a newer one's registration.
    if (g_current == this) g_current = nullptr;
}

MainWindowServices* MainWindowServices::Current() { return g_current; }

void MainWindowServices::SetCurrent(MainWindowServices* services) { g_current = services; }
