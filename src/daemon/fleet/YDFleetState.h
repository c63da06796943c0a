#ifndef YDFLEETSTATE_H
#define YDFLEETSTATE_H

#include "YDApplication.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The fleet's desired state as the fleet store holds it: every application with its
// versions, their status and parameters (the registry's model), and for each version the
// SHA-256 of the package it comes from. A node keeps the last state it read, in memory and
// in a file of its data directory, so that it answers reads while the store is away.
class YDFleetState
{
public:
    struct Version
    {
        int id = -1;
        QString version;
        int status = 0;
        qint64 lastUpdated = 0;
        // The parameter sets in their stored (serialised) form.
        QString userParams;
        QString ydParams;
        QByteArray sha256;
        bool runOnceDone = false;
    };

    struct Application
    {
        int id = -1;
        QString name;
        QString baseUrl;
        QList<Version> versions;

        const Version* version(const QString& name) const;
        const Version* active() const;
        // The most recently staged version; of two staged within the same second, the one
        // stored last.
        const Version* newestStaged() const;
    };

    // Every change to the store counts up the generation, so a node tells at once whether
    // there is anything new.
    qint64 generation = 0;
    QList<Application> applications;

    const Application* application(const QString& baseUrl) const;
    // The getProducts answer, the same bytes the registry gives for the same rows.
    QByteArray productsJson() const;
    // The application as a record of the registry's model, versions newest change first.
    static YDApplication record(const Application& application);

    QByteArray toJson() const;
    // Nothing when the text is not a state that toJson() wrote.
    static std::optional<YDFleetState> fromJson(const QByteArray& json);
};

#endif
