/*
 * Holds the table of binding strings, each with its temp dir and the expected outcome for both
 * parse modes, plus helpers that turn a parsed YDBinding, or a thrown YException, into one
 * comparable string. Because every outcome is plain text, each reader is checked by comparing
 * strings against the same rows.
 */
#ifndef BINDINGCASES_H
#define BINDINGCASES_H

// Binding cases run against every side that reads bindings: the shared parser, the
// module's connection factory and the daemon's listening binding. An outcome is
// "tcp HOST PORT", "unix PATH" or the refusal's message.

#include "YDBinding.h"
#include "YException.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct BindingCase
{
    // The raw bytes handed to the parser; these may include bytes that are not UTF-8, or an
    // embedded NUL.
    QByteArray binding;
    // The directory a relative unix path is resolved against; empty when none is configured.
    QByteArray tempDir;
    QString connecting; // the outcome for a connection
    QString listening;  // the outcome for a listener
};

inline QString bindingOutcome(const YDBinding& binding)
{
    // textOf keeps valid UTF-8 and reads any other bytes as Latin-1, so outcomes always compare as
    // QStrings.
    if (binding.kind() == YDBinding::TCP)
        return QStringLiteral("tcp %1 %2").arg(YDBinding::textOf(binding.host())).arg(binding.port());
    return "unix " + YDBinding::textOf(binding.path());
}

// Runs parse and gives its outcome; a refusal's text as the exception carries it.
template <typename Parse>
QString bindingOutcomeOf(Parse parse)
{
    // parse returns the outcome string. Only YException is caught, so any other exception still
    // fails the test.
    try {
        return parse();
    } catch (const YException& e) {
        return e.message();
    }
}

inline std::vector<BindingCase> bindingCases()
{
    const QString missing = "Missing port in TCP binding - ";
    const QString bad = "Bad port in TCP binding - ";
    const QString unsupported = "Unsupported binding for YD connection - ";
    return {
        {"tcp://127.0.0.1:8080", "", "tcp 127.0.0.1 8080", "tcp 127.0.0.1 8080"},
        {"tcp://daemon.local:65535", "", "tcp daemon.local 65535", "tcp daemon.local 65535"},
        {"tcp://[::1]:8080", "", "tcp ::1 8080", "tcp ::1 8080"},
        {"tcp://[fe80::1%lo]:8080", "", "tcp fe80::1%lo 8080", "tcp fe80::1%lo 8080"},
        {"tcp://[::1]", "", missing + "tcp://[::1]", missing + "tcp://[::1]"},
        {"tcp://[::1]8080", "", missing + "tcp://[::1]8080", missing + "tcp://[::1]8080"},
        {"tcp://[::1]:http", "", bad + "tcp://[::1]:http", bad + "tcp://[::1]:http"},
        {"tcp://::1:8080", "", bad + "tcp://::1:8080", bad + "tcp://::1:8080"},
        {"tcp://daemon.local", "", missing + "tcp://daemon.local", missing + "tcp://daemon.local"},
        {"tcp://", "", missing + "tcp://", missing + "tcp://"},
        {"tcp://host:", "", bad + "tcp://host:", bad + "tcp://host:"},
        {"tcp://host:0", "", bad + "tcp://host:0", "tcp host 0"},
        {"tcp://host:-8080", "", bad + "tcp://host:-8080", bad + "tcp://host:-8080"},
        {"tcp://host:80/", "", bad + "tcp://host:80/", bad + "tcp://host:80/"},
        {"tcp://host:65536", "", bad + "tcp://host:65536", bad + "tcp://host:65536"},
        {"tcp://:1", "", "tcp  1", "Missing host in TCP binding - tcp://:1"},
        {"unix:///run/d.sock", "/tmp", "unix /run/d.sock", "unix /run/d.sock"},
        {"unix://d.sock", "/run/yarl", "unix /run/yarl/d.sock", "unix /run/yarl/d.sock"},
        {"unix://d.sock", "", "unix /d.sock",
         "A relative socket path needs yarl.temp_dir (--config or --temp-dir) - unix://d.sock"},
        {"unix://", "/run/yarl", "unix /run/yarl/", "Missing socket path in unix binding - unix://"},
        {"unix://dé.sock", "/run", "unix /run/dé.sock", "unix /run/dé.sock"},
        {"TCP://host:80", "", unsupported + "TCP://host:80", unsupported + "TCP://host:80"},
        {"http://host:80", "", unsupported + "http://host:80", unsupported + "http://host:80"},
        {"", "", unsupported, unsupported},
        {"foo://ü€", "", unsupported + "foo://ü€", unsupported + "foo://ü€"},
        {"foo://\xfc", "", unsupported + "foo://ü", unsupported + "foo://ü"},
        {QByteArray("ftp://a\0hidden", 14), "", unsupported + "ftp://a", unsupported + "ftp://a"},
    };
}

#endif
