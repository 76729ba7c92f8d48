#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/BezierPath.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {
class View;
class Window;
struct Notification;
} // namespace Platform

// Additions to the system classes used by the custom drawing code: colour
// conversions, attributed-string building, string measuring and embossing,
// image variants, glyph outlines, the bar gradient, view snapshots and the
// window tint colour. They hold no state and run on the main thread.

// A window that carries a tint colour. Platform::Window answers tintColor()
// for every window (invalid when it has none), so the lookups below rely on
// that answer, not on a window declaring this interface.
class WindowTintColorProtocol {
public:
    virtual ~WindowTintColorProtocol() = default;
    virtual QColor tintColor() const = 0;
    virtual void setTintColor(const QColor& color) = 0;
};

// Collects glyph outlines instead of drawing glyphs: the layout manager of
// the glyph-outline addition.
class BezierNSLayoutManager {
public:
    const std::shared_ptr<Platform::BezierPath>& theBezierPath() const { return theBezierPath_; }
    void setTheBezierPath(std::shared_ptr<Platform::BezierPath> path);
    // Appends the outlines of glyphs in font with their baseline origin at
    // point (in a y-up space) to the path, when there is one; draws nothing.
    void showPackedGlyphs(const QString& glyphs, const QPointF& point, const QFont& font);

private:
    std::shared_ptr<Platform::BezierPath> theBezierPath_;
};

namespace NSColorAdditions {
// Colours are QColor throughout, so the Core Image and Core Graphics forms are
// QColors too: a grey (equal red, green and blue) takes its white component
// for all three channels, anything else its red, green and blue; alpha as is.
QColor ciColor(const QColor& color);
QColor cgColor(const QColor& color);
} // namespace NSColorAdditions

namespace NSMutableAttributedStringAdditions {
// A string longer than maxCharacters is cut to its first maxCharacters
// characters plus "..."; one exactly that long is kept whole.
void appendString(Platform::MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes,
                  bool lineBreak, qint64 maxCharacters);
// Nothing for a null string; with lineBreak a "\n" follows the text.
void appendString(Platform::MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes,
                  bool lineBreak);
void appendString(Platform::MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes);
// A new table; the receiver is unchanged until cells are inserted.
std::shared_ptr<Platform::TextTable> insertNewTableWithColumns(Platform::MutableAttributedString& receiver,
                                                               int columns);
// Makes the cell block (border 0, padding 1, width in points when above 0)
// and appends the content, ended by "\n", as one paragraph of that block.
// A null content string appends nothing.
Platform::TextTableBlock insertTableCellInTable(Platform::MutableAttributedString& receiver,
                                                const std::shared_ptr<Platform::TextTable>& table, int column,
                                                int row, int columnSpan, int rowSpan, qreal width,
                                                const QString& content, const QVariantMap& attributes);
Platform::TextTableBlock insertTableCellInTable(Platform::MutableAttributedString& receiver,
                                                const std::shared_ptr<Platform::TextTable>& table, int column,
                                                int row, int columnSpan, int rowSpan, qreal width,
                                                const Platform::AttributedString& content,
                                                const QVariantMap& attributes);
// Tables need no closing step.
void closeTable(Platform::MutableAttributedString& receiver, const std::shared_ptr<Platform::TextTable>& table);
} // namespace NSMutableAttributedStringAdditions

namespace NSAttributedStringAdditions {
// Height of the text laid out in lines of width (at most 100000 points high).
double heightWhenDrawingWithWidth(const Platform::AttributedString& receiver, qreal width);
} // namespace NSAttributedStringAdditions

namespace NSStringAdditions {
// The string in black over a white highlight of alpha strength one point
// lower (unflipped), centred and truncated at the tail, on the current context.
void drawWithEmbossEffectInRect(const QString& receiver, const QRectF& rect, const QFont& font, qreal embossStrength);
// True when every UTF-16 unit is a member; true for the empty string.
bool conformsWithCharacterSet(const QString& receiver, const std::function<bool(QChar)>& isMember);
float heightOfStringWhenDrawingWithWidth(const QString& receiver, qreal width, const QVariantMap& attributes);
// The width of the string with the attributes plus 1 point.
float widthOfStringWithAttributes(const QString& receiver, const QVariantMap& attributes);
// A query component: existing percent escapes decoded (UTF-8), then every
// character outside the unreserved set (letters, digits, "-", ".", "_", "~")
// percent-encoded as UTF-8 with lower-case hex digits ("/" → "%2f",
// "&" → "%26", " " → "%20", "Ö" → "%c3%96"). Escapes that do not decode to
// valid UTF-8 are taken literally (their "%" is encoded).
QString stringByReplacingCharactersNotAllowedInURLQueryString(const QString& receiver);
// The main bundle's text for the receiver in the table "EventStrings".
QString localizedStringFromEventsStringTable(const QString& receiver);
} // namespace NSStringAdditions

namespace NSImageAdditions {
QImage scaledImageWithSize(const QImage& receiver, const QSizeF& size);
// An invalid colour gives a copy of the receiver.
QImage imageTintedWithColor(const QImage& receiver, const QColor& color);
// A hue of exactly 0 gives a copy of the receiver.
QImage imageByApplyingHue(const QImage& receiver, float hue);
} // namespace NSImageAdditions

namespace NSBezierPathAdditions {
// The glyph outlines of string in font, upright in a flipped (y-down) space
// with the outline's top-left corner at the origin.
Platform::BezierPath bezierPathForString(const QString& string, const QFont& font);
// Two-colour gradient fill at 90 degrees, or 0 degrees when horizontal.
void fillPath(const Platform::BezierPath& path, const QColor& fromColor, const QColor& toColor, bool horizontal);
void fillPath(const Platform::BezierPath& path, const QColor& fromColor, const QColor& toColor);
} // namespace NSBezierPathAdditions

namespace NSGradientAdditions {
// The bar look on the current context: base colour (may be invalid) lightened
// at the visual top and darkened at the bottom, an optional top shadow and
// reflection, and optional top and bottom lines.
void fillRect(const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow, bool topLine,
              bool bottomLine);
void fillRect(const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow, bool topLine,
              bool bottomLine, qreal startColorWhiteBlendingStrength, qreal endColorBlackBlendingStrength);
// The same for a user space known to be flipped or not (a layer draws y up
// whatever the context it is rendered into says).
void fillRectInSpace(bool flipped, const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow,
                     bool topLine, bool bottomLine, qreal startColorWhiteBlendingStrength = 0.3,
                     qreal endColorBlackBlendingStrength = 0.25);
} // namespace NSGradientAdditions

namespace NSViewAdditions {
// The view with all its subviews drawn into an image of its bounds size.
QImage imageWithSubviews(Platform::View* view);
} // namespace NSViewAdditions

// The name is a string constant of that value.
inline const QString windowTintColorDidChangeNotificationName = QStringLiteral("windowTintColorDidChangeNotificationName");

namespace NSWindowTintColorAdditions {
using TintHandler = std::function<void(const Platform::Notification&)>;

Platform::Window* findSheetParentWindow(const Platform::Window* receiver);
void postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(Platform::Window* receiver);
// Marks view and every view below it (depth first) as needing display.
void redisplayViewAndSubviewsForChangedTintColor(Platform::View* view);
// target observes the tint changes of receiver until it unregisters or is
// destroyed; the target is not kept alive.
void registerForTintColorDidChangeNotificationWithSelector(Platform::Window* receiver, TintHandler selector,
                                                           QObject* target);
void unregisterForTintColorDidChangeNotificationWithTarget(Platform::Window* receiver, QObject* target);
QColor fallbackDefaultTintColor();
// The window's own tint, else the first up its parent windows, else up its
// sheet parents; invalid (nil) when none or for no window.
QColor tintColorIfAvailableOrNull(const Platform::Window* receiver);
QColor tintColorIfAvailableOrDefaultColor(const Platform::Window* receiver);
} // namespace NSWindowTintColorAdditions

namespace NSWindowVisualCenterAdditions {
// Half the width of the window's frame, truncated. A window class overrides it
// by declaring a Q_INVOKABLE qint64 visualXCenterOfWindowContent().
qint64 visualXCenterOfWindowContent(const QWidget* receiver);
} // namespace NSWindowVisualCenterAdditions
