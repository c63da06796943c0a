#include "YDRequestConnection.h"

#include "YDBinding.h"
#include "YDLocalRequestConnection.h"
#include "YDLog.h"
#include "YDTcpRequestConnection.h"

YDRequestConnection* YDRequestConnection::createConnection(const QByteArray& binding, long timeout,
                                                           const QByteArray& tmp_dir)
{
    yDebug3(YD_LOG) << "Creating connection for binding" << binding << endl;
    const YDBinding where = YDBinding::parse(binding, tmp_dir);
    if (where.kind() == YDBinding::TCP)
        return new YDTcpRequestConnection(where.host(), where.port(), timeout);
    return new YDLocalRequestConnection(where.path(), timeout);
}
