#ifndef YEXCEPTION_H
#define YEXCEPTION_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <exception>

// The exception type of the support library and of the code built on it.
// It carries a message and, optionally, the source location of the throw site.
class YException : public std::exception
{
public:
    explicit YException(const char* message, const char* file = nullptr, quint32 line = 0);
    explicit YException(const QString& message, const char* file = nullptr, quint32 line = 0);
    YException(const YException& other) = default;
    ~YException() override;

    // The message, prefixed by "file:line " when a line is set; Latin-1 bytes.
    const char* what() const noexcept override;
    // The same text undecoded, for callers that pass it on as text (no Latin-1 loss).
    QString message() const;
    const char* getFile() const;
    quint32 getLine() const;

private:
    mutable QString _message;
    mutable QByteArray _local8Bit;
    const char* _file;
    const quint32 _line;
};

#endif
