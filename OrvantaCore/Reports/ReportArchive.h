#pragma once

// Private to the report controller: its saved form (docs/reports.md). The
// 8 bytes "ORVREPT\0", then one CBOR map of plain values: the version, the
// style by identifier, the page background's settings and the elements.
// Nothing in it names a C++ class or holds an archived object graph.

#include "Platform/Base/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ReportController;

namespace ReportArchive {

inline const QByteArray Magic = QByteArray("ORVREPT\0", 8);
constexpr qint64 MajorVersion = 2;
constexpr qint64 MinorVersion = 0;
// Beyond these, data counts as damaged (and is not written).
constexpr qsizetype MaximumBytes = 256 * 1024 * 1024;
constexpr int MaximumDepth = 64;
constexpr qint64 MaximumElements = 1000000;

inline const QString ErrorDomain = QStringLiteral("Orvanta_ReportController");
enum ErrorCode : qint64 {
    NotAReportError = 1,     // no report data at all (foreign)
    NewerVersionError = 2,   // written by a newer major version
    DamagedError = 3,        // cut short, malformed or beyond the limits
};

// Empty when the controller's report is beyond the limits.
QByteArray encode(const ReportController& controller);
// Null, with error set when asked for, for anything but a whole report of
// a major version this program reads.
std::unique_ptr<ReportController> decode(const QByteArray& data, Platform::Error* error);

} // namespace ReportArchive
