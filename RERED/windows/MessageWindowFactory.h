#pragma once

// How the main window creates a message window. Every message window the main
// window opens is made here, with the values the window reads while it loads
// (the content path, new, editable, the reply mode) and, once loaded, the
// text of its recipient box. The program registers the real message window at
// start; tests register one that records each request. With nothing
// registered no window opens.

#include <QString>
#include <memory>
#include <utility>

struct MessageWindowRequest {
    QString sMessageFileName;  // content path of the row, or ""
    bool bNew = false;
    bool bEdited = false;
    QString sForward;  // "", "REPLY", "REPLY_ALL" or "FORWARD"
    QString ToText;    // the recipient box's text after the load; "" leaves it
};

class MessageWindowFactory {
public:
    virtual ~MessageWindowFactory() = default;
    // Creates, loads and shows one message window, modeless.
    virtual void Open(const MessageWindowRequest& request) = 0;
};

namespace messagewindowfactory_detail {
inline std::unique_ptr<MessageWindowFactory>& slot() {
    static std::unique_ptr<MessageWindowFactory> factory;
    return factory;
}
}  // namespace messagewindowfactory_detail

// Registers the factory (null removes it); returns the one it replaces.
inline std::unique_ptr<MessageWindowFactory> MessageWindowFactorySet(std::unique_ptr<MessageWindowFactory> factory) {
    return std::exchange(messagewindowfactory_detail::slot(), std::move(factory));
}
inline MessageWindowFactory* MessageWindowFactoryGet() { return messagewindowfactory_detail::slot().get(); }
