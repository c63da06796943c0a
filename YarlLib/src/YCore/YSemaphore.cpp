/*
 * Checks the semaphore name, then creates a YSemaphoreImpl that does all the System V work. Every
 * other method forwards to that object, so results, error texts and error codes come straight from
 * it. The wrapper keeps no state besides the pointer.
 */
#include "YSemaphore.h"

#include "YException.h"
#include "YSemaphoreImpl.h"

#include <QRegularExpression>

// The name becomes part of a file name in a shared directory: no separators, no blanks.
static bool isValidName(const char* name)
{
    // \A and \z anchor the whole string, so "a/b", "a b" and "" all fail. A null name is rejected
    // by the && before any matching.
    static const QRegularExpression allowed(QStringLiteral("\\A[0-9a-zA-Z_\\.\\-]+\\z"));
    return name && allowed.match(QString::fromLatin1(name)).hasMatch();
}

YSemaphore::YSemaphore(quint32 initialCount, const char* name)
    : m_semImpl(nullptr)
{
    // The check comes before the allocation, so a bad name leaves nothing to free. Once the
    // constructor returns, m_semImpl is set, and the forwarders use it without a check.
    if (!isValidName(name))
        throw YException(QString("YSemaphore: invalid semaphore name %1").arg(QString::fromLatin1(name)));
    m_semImpl = new YSemaphoreImpl(initialCount, name);
}

YSemaphore::~YSemaphore()
{
    delete m_semImpl;
}

bool YSemaphore::acquire(quint32 count)
{
    return m_semImpl->acquire(count);
}

bool YSemaphore::tryAcquire(quint32 count)
{
    return m_semImpl->tryAcquire(count);
}

bool YSemaphore::release(quint32 count)
{
    return m_semImpl->release(count);
}

quint32 YSemaphore::getMaxCount() const
{
    return m_semImpl->getMaxCount();
}

// Not const because the implementation's getter is not. The result is semctl's GETVAL value, which
// is negative when the call fails.
qint32 YSemaphore::getCurrentCount()
{
    return m_semImpl->getCurrentCount();
}

void YSemaphore::remove()
{
    m_semImpl->remove();
}

bool YSemaphore::isOk() const
{
    return m_semImpl->isOk();
}

QString YSemaphore::errorString() const
{
    return m_semImpl->errorString();
}

void YSemaphore::setErrorString(const QString& text)
{
    m_semImpl->setErrorString(text);
}

int YSemaphore::errorCode() const
{
    return m_semImpl->errorCode();
}

bool YSemaphore::setOwner(uid_t uid, gid_t gid)
{
    return m_semImpl->setOwner(uid, gid);
}

QByteArray YSemaphore::keyFilePath() const
{
    return m_semImpl->keyFilePath();
}
