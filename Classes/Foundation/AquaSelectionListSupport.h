#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStyleOptionViewItem>
#include <QVariantList>

#include <functional>
#include <memory>

class QAbstractItemView;
class QContextMenuEvent;
class QHeaderView;
class QImage;
class QKeyEvent;
class QObject;
class QPainter;
class QWidget;

namespace Platform {
class Event;
class Menu;
class MenuItem;
class Timer;
} // namespace Platform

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

// The background and selection of an item as the view's style paints them,
// without the item's text and icon (item is the delegate's initialised option).
void drawItemBackground(QPainter* painter, QStyleOptionViewItem item);

// Shows menu as the list's contextual menu at a point of the list's viewport
// and performs the chosen item.
void popUpContextualMenu(Platform::Menu* menu, QWidget* viewport, const QPoint& viewportPoint);

// --- what both list classes do the same way

// Clears Qt's highlight and alternate row colours from the list's palette
// (keeping the system's second stripe colour aside as a property); clearing
// guards against the palette change this causes.
void clearQtHighlight(QAbstractItemView* list, bool& clearing);
// Repaints the list when a window's tint changes or a window becomes or
// resigns key.
void observeWindowChanges(QAbstractItemView* list);
// Sends action to target with a null argument when target answers it.
bool sendDoubleAction(QObject* target, const QString& action);
// Return with a double action and a target: sends it and accepts qtEvent.
bool handleReturnKey(const Platform::Event& event, QKeyEvent* qtEvent, QObject* target, const QString& action);

// Sets up a flipped context on painter for the list's content (offset is the
// scroll offset) and calls draw with the clip in content coordinates.
void paintInContentSpace(QPainter& painter, int viewportHeight, const QPointF& offset, const QRect& viewportRect,
                         const std::function<void(const QRectF& clip)>& draw);
// An image of the viewport's size with paint(painter, whole viewport).
QImage renderViewport(const QWidget* viewport, const std::function<void(QPainter&, const QRect&)>& paint);

// --- the empty-list help text
// Follows column resizes (header and notification) and the user default.
void observeEmptyListChanges(QAbstractItemView* list, QHeaderView* header, const std::function<void()>& columnDidResize);
bool isTimerPending(const std::shared_ptr<Platform::Timer>& timer);
void stopTimer(std::shared_ptr<Platform::Timer>& timer);
// Schedules the half-second check unless one is pending.
void startCheckTimer(std::shared_ptr<Platform::Timer>& timer, QObject* owner, std::function<void(Platform::Timer&)> fire);
// Whether the help text shows: no pending check, shown, the list empty, the
// user default on, and a text to show.
bool shouldDrawEmptyText(bool pendingCheck, bool show, bool hasRows, const QString& text);

// --- the contextual lists
// The content point of a right click (the event's location is in the
// window's base space, y up).
QPointF contentPointOfEvent(const Platform::Event& event, const QWidget* viewport, const QPointF& offset);
// The right-click event a context-menu request stands for.
Platform::Event rightClickEvent(QWidget* viewport, const QContextMenuEvent& event);
// Delete to the delegate's delete action, else the typed characters to its
// keyPressed; accepts qtEvent and answers true when the delegate took it.
bool handleDelegateKey(QObject* keyboardDelegate, const Platform::Event& event, QKeyEvent* qtEvent);
// Delete items are valid while the keyboard delegate has a delete action.
bool validateMenuItem(QObject* keyboardDelegate, const Platform::MenuItem* item);
void deleteSelection(QObject* keyboardDelegate);

// The centred help text an empty list shows ("showHelpTextInEmptyList"),
// mixed into the info table and outline after their list base. The text is
// held back for half a second after each change of the list's data.
class EmptyListInfo {
public:
    virtual ~EmptyListInfo();

    void stopCheckTimer();
    void startCheckTimer();
    void checkTimer(Platform::Timer& timer);
    bool hasPendingCheckTimer() const;
    bool shouldDrawEmptyInformationString() const;
    void tableViewColumnDidResize();

    QString emptyListInformativeString() const { return emptyListInformativeString_; }
    void setEmptyListInformativeString(const QString& string);
    int fontSize() const { return fontSize_; }
    void setEmptyListInformativeStringFontSize(int points);
    bool showEmptyListInformativeString() const { return showEmptyListInformativeString_; }
    void setShowEmptyListInformativeString(bool show);

protected:
    EmptyListInfo(QAbstractItemView* list, Family family) : list_(list), family_(family) {}
    // Once: the defaults, and following column resizes and the user default.
    void awakeEmptyListInfo(QHeaderView* header);
    // Whether the list has rows now (for the decision to draw).
    virtual bool listHasRows() const = 0;
    // The list's row count, freshly counted when the check timer fires.
    virtual int recountRows() = 0;
    // The help text over the background, when it shows.
    void drawEmptyListInfo(const QSizeF& frameSize);

private:
    QAbstractItemView* list_;
    Family family_;
    QString emptyListInformativeString_;
    int fontSize_ = 14;
    std::shared_ptr<Platform::Timer> checkTimer_;
    bool showEmptyListInformativeString_ = true;
    bool awakeFromNibCalled_ = false;
};

} // namespace AquaSelectionListSupport
