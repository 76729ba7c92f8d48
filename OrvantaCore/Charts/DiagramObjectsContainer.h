#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/PrintInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

class DiagramObjectsContainer;

// What a container tells the objects showing or keeping it. Every call is
// optional.
class DiagramObjectsContainerDelegateProtocol {
public:
    virtual ~DiagramObjectsContainerDelegateProtocol() = default;
    // After the outermost endChanges (and after single changes outside one).
    virtual void objectsPropertiesDidChange(DiagramObjectsContainer* container) { Q_UNUSED(container); }
    // An object was removed from the container.
    virtual void objectHasBeenDeleted(BaseDiagramObject* object) { Q_UNUSED(object); }
    // The page setup or the multiple-pages switch changed.
    virtual void printInfoDidChange() {}
};

// The objects of one chart with their page layout for a page setup, filled
// by a generator and shown by a chart view, printed, written as PDF and PNG,
// edited in the chart editor and archived into saved charts.
//
// Pages: with printing to multiple pages off the chart is one page, scaled
// to fit the page setup's printable area (never enlarged); with it on the
// chart is tiled over as many pages as it needs at the page setup's scaling.
// docs/charts.md gives the rules and the archive format.
class DiagramObjectsContainer : public Platform::Object {
public:
    DiagramObjectsContainer();
    ~DiagramObjectsContainer() override;

    static Platform::Ref<DiagramObjectsContainer> container() { return Platform::make<DiagramObjectsContainer>(); }

    // --- changes. Brackets nest; delegates hear objectsPropertiesDidChange
    // once when the outermost bracket ends (when anything changed or not).
    void beginChanges();
    void endChanges();
    bool isChanging() const { return changeDepth_ > 0; }

    // delegate is a QObject adopting DiagramObjectsContainerDelegateProtocol
    // (others are ignored); not retained; a delegate added twice is kept once.
    void addDelegate(QObject* delegate);
    void removeDelegate(QObject* delegate);

    // --- objects, in the order added
    const QList<Platform::Ref<BaseDiagramObject>>& objects() const { return objects_; }
    // Lowest z first; equal z keep the order added.
    QList<BaseDiagramObject*> zOrderedObjects() const;
    void addDiagramObject(BaseDiagramObject* object);
    void removeDiagramObject(BaseDiagramObject* object);
    void removeAllObjects();
    // z-order: the object's z becomes one above the highest (front) or one
    // below the lowest (back) of the other objects.
    void bringObjectToFront(BaseDiagramObject* object);
    void sendObjectToBack(BaseDiagramObject* object);

    // The union of all frames (zoom 1); the zero rectangle when empty.
    QRectF boundsForAllObjects() const;
    // Moves every object so the bounds are centred on (0, 0).
    void centerAllObjects();
    // Moves every object so the bounds' bottom left is (0, 0).
    void moveAllObjectsToBottomLeft();

    // --- pages
    const Platform::PrintInfo& printInfo() const { return printInfo_; }
    void setPrintInfo(const Platform::PrintInfo& printInfo);
    bool printToMultiplePages() const { return printToMultiplePages_; }
    void setPrintToMultiplePages(bool multiple);
    // The object space one page covers at the per-page scaling.
    QSizeF pageSizeInObjectSpace() const;
    int requiredPagesCount() const;
    // Page index from 0: rows from the top, left to right in each row; in
    // object space. An index out of range answers the zero rectangle.
    QRectF rectOfPageAtIndex(int index) const;
    // The union of all pages, in object space.
    QRectF boundsForAllPages() const;
    // Page points per object point.
    qreal perPageScalingFactor() const;

    // --- archive (docs/charts.md): a versioned format of plain values.
    QByteArray data() const;
    // A new container read from data, or null with error set (damaged,
    // foreign or newer data).
    static Platform::Ref<DiagramObjectsContainer> containerFromData(const QByteArray& data, Platform::Error* error = nullptr);

    // Called by objects: one of them changed.
    void objectDidChange(BaseDiagramObject* object);

private:
    template <class F> void forEachDelegate(F&& call);
    void changed();

    QList<Platform::Ref<BaseDiagramObject>> objects_;
    QList<QPointer<QObject>> delegates_;
    Platform::PrintInfo printInfo_;
    bool printToMultiplePages_ = false;
    int changeDepth_ = 0;
    bool changedInBracket_ = false;
};

inline const QString DiagramObjectsContainerErrorDomain = QStringLiteral("DiagramObjectsContainerErrorDomain");
// Codes of DiagramObjectsContainerErrorDomain.
constexpr qint64 DiagramArchiveNotAChartError = 1;     // not this format at all
constexpr qint64 DiagramArchiveNewerVersionError = 2;  // made by a newer version
constexpr qint64 DiagramArchiveDamagedError = 3;       // the format, but damaged or inconsistent
