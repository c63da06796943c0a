#ifndef YDDAEMONBINDING_H
#define YDDAEMONBINDING_H

#include "YDBinding.h"

// Where the daemon listens, in the module's notation (YDBinding), so both find the same
// socket. Port 0 picks a free port.
class YDDaemonBinding : public YDBinding
{
public:
    YDDaemonBinding() = default;
    // Throws YException with a text that names the binding when it cannot be used.
    static YDDaemonBinding parse(const QByteArray& binding, const QByteArray& tempDir);

private:
    explicit YDDaemonBinding(const YDBinding& binding) : YDBinding(binding) {}
};

#endif
