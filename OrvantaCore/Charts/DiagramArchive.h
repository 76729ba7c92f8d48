#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "Platform/Base/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

class DiagramObjectsContainer;

// The saved form of an objects container (docs/charts.md): a fixed header
// (magic, format version, body length, CRC-32 of the body) and a CBOR body
// of plain values. Nothing in it names a C++ class; objects are made by kind
// through the factory below.
namespace DiagramArchive {

inline const QByteArray kMagic = QByteArrayLiteral("ORVCHART");
constexpr quint32 kCurrentVersion = 1;
constexpr qsizetype kHeaderSize = 20;
// Limits of what is read: beyond them an archive counts as damaged.
constexpr qsizetype kMaximumBytes = 64 * 1024 * 1024;
constexpr qsizetype kMaximumObjects = 100000;
constexpr qsizetype kMaximumLinePoints = 10000;
// Coordinates and sizes in points; a chart of 10 million points is some
// 3.5 kilometres of paper.
constexpr double kMaximumCoordinate = 1e7;

// The header and body of a container's data.
QByteArray encode(const DiagramObjectsContainer& container);
// Wraps a CBOR body into the header of version (for tests of old and new
// versions, and for the writer itself).
QByteArray wrapBody(const QByteArray& body, quint32 version = kCurrentVersion);
// Fills an empty container from data; false with error set when the data is
// foreign, newer or damaged (the container may then hold part of it).
bool decode(const QByteArray& data, DiagramObjectsContainer& container, Platform::Error* error);

// The object of a kind, or null for an unknown kind. The three basic kinds
// are always known; later kinds register a maker.
Platform::Ref<BaseDiagramObject> makeObjectOfKind(const QString& kind);
void registerObjectKind(const QString& kind, std::function<Platform::Ref<BaseDiagramObject>()> maker);

// A Damaged error of DiagramObjectsContainerErrorDomain with reason as its
// failure reason (objects reading their properties use it too).
Platform::Error damagedError(const QString& reason);

// Reading plain values as they come out of the body: numbers may be
// integers or doubles.
bool finiteNumber(const QVariant& value, double* out);

} // namespace DiagramArchive
