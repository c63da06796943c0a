/*
 * Parses a binding text in LISTEN mode into the daemon's own binding type.
 */
#include "YDDaemonBinding.h"

YDDaemonBinding YDDaemonBinding::parse(const QByteArray& binding, const QByteArray& tempDir)
{
    return YDDaemonBinding(YDBinding::parse(binding, tempDir, LISTEN));
}
