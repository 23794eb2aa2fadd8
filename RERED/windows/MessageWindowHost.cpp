/*
 * Holds two unowned host pointers and lets the registered one come before the main window.
 */
#include "MessageWindowHost.h"

namespace {

MessageWindowHost* s_registered = nullptr;
MessageWindowHost* s_mainWindow = nullptr;

}  // namespace

MessageWindowHost::~MessageWindowHost() {
    // Both are tested, as one host may fill both; a pointer left behind would dangle.
    if (s_registered == this) s_registered = nullptr;
    if (s_mainWindow == this) s_mainWindow = nullptr;
}

MessageWindowHost* MessageWindowHost::Current() { return s_registered ? s_registered : s_mainWindow; }

void MessageWindowHost::SetCurrent(MessageWindowHost* host) { s_registered = host; }

void MessageWindowHost::SetMainWindow(MessageWindowHost* host) { s_mainWindow = host; }
