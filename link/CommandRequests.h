#pragma once

#include <QByteArray>

namespace hdv {

/// Requests a device operation by its code; the command builder turns it into a command text.
class CommandRequests {
public:
    virtual ~CommandRequests() = default;
    virtual void CmdTree(int code, QByteArray& parameter) = 0;
    void request(int code) {
        QByteArray none;
        CmdTree(code, none);
    }
};

} // namespace hdv
