#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <functional>

class QAbstractItemView;
class QObject;
class QWidget;

namespace Platform {
class Menu;
}

// What the table and outline families of the selection-look lists share:
// colours, the striped background, the empty-list help text and the calls to
// their informal delegates. Main thread only.
namespace AquaSelectionListSupport {

// The user default that switches every empty-list help text on or off.
inline const QString ShowHelpTextInEmptyListKey = QStringLiteral("showHelpTextInEmptyList");

// The window tint of the list's window (invalid without one).
QColor windowTint(const QWidget* list);
// The tint blended 0.96 toward calibrated white 0.97; without a tint the
// second of the system's alternating row colours (Qt's AlternateBase), else
// blue blended the same way.
QColor alternateBackgroundColor(const QWidget* list);
// Whether the list is the first responder of the key window.
bool isFirstResponderOfKeyWindow(const QAbstractItemView* list);

// The rows of a list as the striping sees them, in the list's flipped
// content space (y down, row 0 at the top).
struct RowGeometry {
    qreal boundsX = 0;
    qreal boundsWidth = 0;
    int numberOfRows = 0;
    qreal rowHeight = 0;             // without grid
    bool horizontalGrid = false;     // adds 2 to the pitch
    std::function<QRectF(int row)> rectOfRow;
};

// Steps 2 to 6 of the striped background on the current context: white, then
// odd rows, then odd pseudo-rows below the last row and above the first.
void drawStripedBackground(const QRectF& clip, const QColor& alternate, bool usesAlternatingRows,
                           const RowGeometry& rows);

// The help text centred in frameSize on the current (flipped) context, with
// the family's panel; nothing when the frame is not more than 30 points taller
// than the text.
enum class Family { Table, Outline };
void drawEmptyListText(const QString& text, int fontSize, const QSizeF& frameSize, Family family,
                       const QWidget* list);
// The text rectangle drawEmptyListText uses (empty when it would not draw).
QRectF emptyListTextRect(const QString& text, int fontSize, const QSizeF& frameSize, Family family);

// --- informal delegates (Q_INVOKABLE methods looked up by name)
// `Platform::Menu* menuForSelectedObjects(QVariantList)` (or returning QObject*).
bool answersMenuForSelectedObjects(const QObject* delegate);
Platform::Menu* menuForSelectedObjects(QObject* delegate, const QVariantList& objects);
// `bool aquaSelectionContextualTableViewPerformDeleteAction()`.
bool answersPerformDeleteAction(const QObject* delegate);
bool performDeleteAction(QObject* delegate);
// `bool keyPressed(QString)`.
bool answersKeyPressed(const QObject* delegate);
bool keyPressed(QObject* delegate, const QString& characters);
// `bool outlineView(QTreeView*, QVariant item)` answered as shouldSelectItem:
// `bool outlineViewShouldSelectItem(QTreeView*, QVariant)`.
bool answersShouldSelectItem(const QObject* delegate);
bool shouldSelectItem(QObject* delegate, QWidget* outline, const QVariant& item);

// A style for the list over the application's style that draws cells
// plainly: no selection fill, no row stripes and no focus frame of Qt's own
// (the list paints its look beneath the cells). Owned by list.
void installPlainCellStyle(QWidget* list);

// Shows menu as the list's contextual menu at a point of the list's viewport
// and performs the chosen item.
void popUpContextualMenu(Platform::Menu* menu, QWidget* viewport, const QPoint& viewportPoint);

} // namespace AquaSelectionListSupport
