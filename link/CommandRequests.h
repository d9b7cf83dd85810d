#pragma once

#include "core/Operation.h"

#include <QByteArray>

namespace hdv {

/// Requests a device operation; the command builder turns it into a command text.
class CommandRequests {
public:
    virtual ~CommandRequests() = default;
    virtual void request(Operation operation, QByteArray parameter = {}) = 0;
    /// Whether a request made now would be built and sent.
    virtual bool canSend() const = 0;
};

} // namespace hdv
