/*
 * Helpers shared by the package tests: gtest printers for Qt strings, a scoped redirection of the
 * library log to a temporary file whose entries are read back, and small helpers that write, read
 * and list files in test trees.
 */
#include "PackageTestSupport.h"

#include "YDLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toPercentEncoding("/ .:;=<>\"").toStdString() << '"';
}

LogCapture::LogCapture() : _previous(YD_LOG)
{
    _stream = YDebug::registerStream("YarlDeploymentExt", QFile::encodeName(_dir.filePath("test.log")).constData());
    YDebug::setDebugLevel(_stream, YDebug::YDBG3);
    YD_LOG = _stream;
}

LogCapture::~LogCapture()
{
    // The previous stream is restored before this one is unregistered, so YD_LOG never names a
    // stream that is gone.
    YD_LOG = _previous;
    YDebug::unregisterStream(_stream);
}

QStringList LogCapture::lines() const
{
    QFile file(_dir.filePath("test.log"));
    // An unreadable or missing log yields an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // Keeps only the level captured after the stream name and two further words, so
    // "[YarlDeploymentExt a b INFO] text" becomes "INFO text".
    static const QRegularExpression header(R"(^\[YarlDeploymentExt \S+ \S+ (\w+)\] )");
    QStringList result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        result << QString(line).replace(header, "\\1 ");
    return result;
}

QStringList LogCapture::linesStartingWith(const QString& level, const QString& text) const
{
    // The text is escaped so that regex characters in it match literally, and it is anchored to
    // the start of the line.
    return lines().filter(QRegularExpression("^" + QRegularExpression::escape(level + " " + text)));
}

void writeFile(const QString& path, const QByteArray& contents)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(contents.size(), file.write(contents));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList treeBelow(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}
