/*
 * Runs the fake daemon script under Python as a child process and treats it as started once its
 * first stdout line begins with "listening ". For TCP that line also carries the port the script
 * chose. The script writes each connection's request to a numbered file in a "record" subdirectory
 * of the temporary directory, and requests() reads them back in order. stop() terminates the child
 * and kills it if needed, and the destructor calls it.
 */
#include "FakeDaemon.h"

#include <QDir>
#include <QFile>

FakeDaemon::FakeDaemon()
    : _port(0)
{
}

FakeDaemon::~FakeDaemon()
{
    stop();
}

bool FakeDaemon::startUnix(const QByteArray& answers, const QByteArray& socketName)
{
    // encodeName gives the socket path as bytes, so binding() can use it without converting it
    // again.
    _socketPath = QFile::encodeName(_dir.path()) + '/' + socketName;
    return start({QStringLiteral("--unix"), QFile::decodeName(_socketPath)}, answers);
}

bool FakeDaemon::startTcp(const QByteArray& answers)
{
    // Port 0 lets the script choose a free port, which it reports in its listening line.
    return start({QStringLiteral("--tcp"), QStringLiteral("0")}, answers);
}

bool FakeDaemon::start(const QStringList& where, const QByteArray& answers)
{
    QStringList arguments{QStringLiteral(FAKE_DAEMON_SCRIPT)};
    arguments << where << QStringLiteral("--record") << recordDirectory()
              << QStringLiteral("--answers") << QString::fromUtf8(answers)
              << QStringLiteral("--watch-stdin");
    // Stderr goes to the test's own stderr, so stdout carries only the lines parsed below.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(FAKE_DAEMON_PYTHON), arguments);
    if (!_process.waitForStarted(5000))
        return false;
    // readyRead can signal part of a line, so keep waiting until a whole line is buffered; each
    // wait gives up after 10 seconds.
    while (!_process.canReadLine()) {
        if (!_process.waitForReadyRead(10000))
            return false;
    }
    const QByteArray line = _process.readLine().trimmed();
    const QByteArray tcpPrefix = "listening tcp:127.0.0.1:";
    if (line.startsWith(tcpPrefix))
        _port = line.mid(tcpPrefix.size()).toInt();
    return line.startsWith("listening ");
}

void FakeDaemon::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Ask the process to exit first, and kill it only if it is still running after 5 seconds.
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

QByteArray FakeDaemon::binding() const
{
    // A non-empty socket path means startUnix was used.
    if (!_socketPath.isEmpty())
        return "unix://" + _socketPath;
    return "tcp://127.0.0.1:" + QByteArray::number(_port);
}

QList<QByteArray> FakeDaemon::requests() const
{
    QList<QByteArray> result;
    // Reads request-1, request-2 and so on, stopping at the first file that cannot be opened.
    for (int number = 1;; ++number) {
        QFile file(QDir(recordDirectory()).filePath(QStringLiteral("request-%1").arg(number)));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        result << file.readAll();
    }
}
