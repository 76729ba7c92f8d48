#pragma once

// The GEDCOM files other programs exported, kept beside the project (never
// copied into it): "<project>/../shared/gedcom", or $ORVANTA_GEDCOM_SAMPLES.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

namespace RealGedcomFiles {

inline QString folder()
{
    const QString set = qEnvironmentVariable("ORVANTA_GEDCOM_SAMPLES");
    if (!set.isEmpty()) return set;
    return QDir(QStringLiteral(ORVANTA_RESOURCES_DIR)).absoluteFilePath(QStringLiteral("../../shared/gedcom"));
}

// Name and bytes of every *.ged file there, by name; empty when the folder is absent.
inline QList<QPair<QString, QByteArray>> all()
{
    QList<QPair<QString, QByteArray>> files;
    const QDir dir(folder());
    for (const QString& name : dir.entryList({QStringLiteral("*.ged")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) files.append({name, file.readAll()});
    }
    return files;
}

} // namespace RealGedcomFiles
