/*
 * Runs the throwaway-postgres script with start or stop on the object's temporary directory. The
 * standard output of a successful start is the connection string, and newDatabase creates numbered
 * databases through it.
 */
#include "FleetStoreServer.h"

#include "YDPgConnection.h"

#include <QProcess>
#include <cstdlib>

namespace {

// Stops the server however the test program ends.
QString g_runningDir;

void stopAtExit()
{
    if (!g_runningDir.isEmpty())
        QProcess::execute("bash", {YARL_SOURCE_DIR "/scripts/throwaway-postgres.sh", "stop", g_runningDir});
}

} // namespace

FleetStoreServer::FleetStoreServer()
{
    start();
    // The static makes the exit hook register once per program, however many servers are made; it
    // stops the server started last.
    static const bool registered = std::atexit(stopAtExit) == 0;
    (void)registered;
}

FleetStoreServer::~FleetStoreServer()
{
    stop();
}

QByteArray FleetStoreServer::run(const char* command)
{
    QProcess script;
    script.start("bash", {YARL_SOURCE_DIR "/scripts/throwaway-postgres.sh", command, _dir.path()});
    script.waitForFinished(120000);
    // On failure the script's standard error is kept for failure(), and the empty answer leaves
    // the server marked as not running.
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        _failure = QString::fromLocal8Bit(script.readAllStandardError());
        return QByteArray();
    }
    return script.readAllStandardOutput().trimmed();
}

void FleetStoreServer::start()
{
    _conninfo = run("start");
    if (!_conninfo.isEmpty())
        g_runningDir = _dir.path();
}

void FleetStoreServer::stop()
{
    run("stop");
    g_runningDir.clear();
}

QByteArray FleetStoreServer::newDatabase()
{
    const QByteArray name = "fleet_" + QByteArray::number(++_databases);
    YDPgConnection connection(_conninfo);
    connection.exec(("CREATE DATABASE " + name).constData());
    // Keeps everything before dbname= and names the new database instead, so the second call
    // yields a string ending in dbname=fleet_2.
    return _conninfo.left(_conninfo.lastIndexOf("dbname=")) + "dbname=" + name;
}
