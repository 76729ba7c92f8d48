#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class SavedReport;
using SavedReportRef = Platform::Ref<SavedReport>;

// A laid-out report kept in the tree: its title, when it was kept, and the
// report controller's archive (docs/reports.md), read back by the saved
// reports and the report editor. Nothing writes a thumbnail.
class SavedReport : public Platform::ManagedObject {
public:
    QString title() const { return valueForKey(QStringLiteral("title")).toString(); }
    void setTitle(const QString& title) { setValueForKey(title, QStringLiteral("title")); }
    QDateTime date() const { return valueForKey(QStringLiteral("date")).toDateTime(); }
    void setDate(const QDateTime& date) { setValueForKey(date, QStringLiteral("date")); }
    QByteArray reportControllerData() const { return valueForKey(QStringLiteral("reportControllerData")).toByteArray(); }
    void setReportControllerData(const QByteArray& data) { setValueForKey(data, QStringLiteral("reportControllerData")); }
    QByteArray thumbnailData() const { return valueForKey(QStringLiteral("thumbnailData")).toByteArray(); }
    void setThumbnailData(const QByteArray& data)
    {
        setValueForKey(data.isNull() ? QVariant() : QVariant(data), QStringLiteral("thumbnailData"));
    }
};
